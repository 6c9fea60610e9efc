// Openings for games: Chess960 back ranks, seeded random plies, and the openings kept, from random
// starts and from a book: in play, the worker's, and balanced by their search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "moves/movegen.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/openings.h"
#include "search/pool.h"
#include "search/tunables.h"
#include "search/signals.h"
#include "search/tt.h"

namespace {

// Checks the making of openings in three stages: back ranks, random plies from a seed, and
// chooseOpening, which keeps only positions its search finds balanced. Generators come from
// gameRandom, so equal arguments must give equal openings, and several tests draw twice to
// compare. The fixture's tests search a kept opening again under the same limits and expect a
// score within OPENING_SCORE.
Board boardOf(const char* fen, int chess960 = 0) {
    Board board;
    EXPECT_TRUE(boardFromFEN(board, fen, chess960)) << fen;
    return board;
}

TEST(Openings, BackRanksAreTheNineHundredSixtyAndTheyAllComeUp) {
    XorShiftRandom random = gameRandom(5, 0, 0);
    std::set<std::string> seen;
    for (int i = 0; i < 20000; i++) {
        char rank[8];
        randomBackRank(random, rank);
        std::string text(rank, 8);
        // On one rank neighbouring files differ in colour, so one bishop on an even and one on an
        // odd file means opposite colours. The sorted text below proves there are two rooks, so
        // exactly one before the king puts the other behind it.
        int bishops[2] = {0, 0}, rooksBeforeKing = 0, kingFile = -1;
        for (int file = 0; file < 8; file++) {
            if (text[file] == 'B') bishops[file % 2]++;
            if (text[file] == 'K') kingFile = file;
            if (text[file] == 'R' && kingFile < 0) rooksBeforeKing++;
        }
        ASSERT_EQ(bishops[0], 1) << text;
        ASSERT_EQ(bishops[1], 1) << text;
        ASSERT_EQ(rooksBeforeKing, 1) << text;
        std::string sorted = text;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, "BBKNNQRR") << text;
        seen.insert(text);
    }
    // 20000 draws are about 21 for each of the 960 ranks, so a missing one points to the generator
    // rather than to chance.
    EXPECT_EQ(seen.size(), 960u);
}

TEST(Openings, ABackRankStartIsAChess960PositionWithBothRooksToCastleWith) {
    const char rank[8] = {'R', 'K', 'R', 'B', 'B', 'Q', 'N', 'N'};
    char fen[100];
    backRankFEN(rank, fen);
    EXPECT_STREQ(fen, "rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/RKRBBQNN w CAca - 0 1");
    Board board = boardOf(fen, 1);
    // Bit 0 is a1 and bit 56 is a8, so the rooks on the a and c files give bits 0, 2, 56 and 58.
    EXPECT_EQ(board.castlingRooks, (1ull << 0) | (1ull << 2) | (1ull << 56) | (1ull << 58));
    EXPECT_EQ(board.isChess960, 1);
}

TEST(Openings, RandomOpeningsFollowTheirSeedAndDifferBetweenGames) {
    std::set<uint64_t> keys;
    for (uint64_t game = 0; game < 50; game++) {
        Board first, second;
        XorShiftRandom a = gameRandom(9, 1, game), b = gameRandom(9, 1, game);
        bool played = playRandomOpening(first, a, 8, game % 2 == 1);
        ASSERT_EQ(played, playRandomOpening(second, b, 8, game % 2 == 1));
        // A game may yield no opening, but then it must fail for both generators alike.
        if (!played) continue;
        EXPECT_EQ(first.key, second.key);
        // Eight plies are four full moves, so the counter goes from 1 to 5.
        EXPECT_EQ(first.fullMoveNumber, 5);
        keys.insert(first.key);
    }
    EXPECT_GT(keys.size(), 40u);
}

// Gives each test a fresh single-thread pool with small node limits, while the transposition table
// is set up once for all of them.
struct ChosenOpenings : testing::Test {
    SearchThread* pool = nullptr;
    SearchLimits limits{};
    const EngineSettings settings{};

    static void SetUpTestSuite() { ASSERT_TRUE(initTT(16)); }
    void SetUp() override {
        pool = createThreadPool(1);
        ASSERT_NE(pool, nullptr);
        limits.startTime = static_cast<double>(tickCount());
        limits.multiPV = 1;
        limits.softNodeLimit = 3000;
        limits.nodeLimit = 6000;
        limits.silent = 1;
    }
    void TearDown() override {
        freeThreadPool(pool);
        beginSearchSignals(0);
    }
    // The score a fresh search under the limits gives the position, as the choice searched it.
    int searchedScore(const Board& board, Move* best = nullptr) {
        return freshSearchScore(pool, limits, settings, board, best);
    }
};

TEST_F(ChosenOpenings, RandomStartsGiveBalancedOpeningsOfTheWorkerThatTheSeedRepeats) {
    OpeningRules rules;
    rules.worker = 1;
    rules.workers = 3;
    for (uint64_t game = 0; game < 6; game++) {
        // A share of 1 or 0 leaves nothing to chance, so the variant expected of each game is
        // known.
        rules.chess960Share = game % 2 ? 1.0 : 0.0;
        XorShiftRandom random = gameRandom(4, 1, game), again = gameRandom(4, 1, game);
        Board board, repeated;
        OpeningSearch judged;
        ASSERT_TRUE(chooseOpening(pool, limits, settings, rules, random, 0, board, &judged));
        // The second choice runs on the same pool after the first, so it also shows that nothing
        // left by earlier searches changes the result.
        ASSERT_TRUE(chooseOpening(pool, limits, settings, rules, again, 0, repeated));
        EXPECT_EQ(board.key, repeated.key);
        // Worker 1 of 3 gets only positions whose key leaves remainder 1 when divided by 3.
        EXPECT_EQ(board.key % 3, 1u);
        EXPECT_EQ(board.isChess960, static_cast<int>(game % 2));
        EXPECT_EQ(board.fullMoveNumber, 5);
        // The search that kept the opening is the one a fresh search of it makes, move and score.
        Move best = MOVE_NONE;
        int score = searchedScore(board, &best);
        EXPECT_NE(score, VALUE_NONE);
        EXPECT_LE(std::abs(score), OPENING_SCORE);
        EXPECT_EQ(judged.value, score);
        EXPECT_EQ(judged.best, best);
        EXPECT_TRUE(moveIsLegal(board, best));
    }
}

// When found is false, none of the book's positions may be kept and chooseOpening has to give up
// and return false.
struct BookCase {
    std::vector<std::string> book;
    bool found;
};

TEST_F(ChosenOpenings, ABookGivesItsBalancedPositionsInPlayWithUpToTwoPlies) {
    const BookCase cases[] = {
        {{"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"}, true},
        // A queen up, stalemate, mate and a fifty-move draw: none is kept.
        {{"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}, false},
        {{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
          "4k3/8/8/8/8/8/r7/4K2R w - - 100 80"},
         false},
    };
    OpeningRules rules;
    for (const BookCase& c : cases) {
        rules.book = &c.book;
        XorShiftRandom random = gameRandom(2, 0, 0);
        Board board;
        ASSERT_EQ(chooseOpening(pool, limits, settings, rules, random, 20, board), c.found) << c.book[0];
        if (!c.found) continue;
        Board start = boardOf(c.book[0].c_str());
        // Counts half-moves, with White as 0 and Black as 1. From move 2 with White to move, one
        // ply gives 2 * 0 + 1 = 1 and two plies, reaching move 3, give 2 * 1 + 0 = 2.
        int plies = 2 * (board.fullMoveNumber - start.fullMoveNumber) + board.sideToMove - start.sideToMove;
        EXPECT_GE(plies, 0);
        EXPECT_LE(plies, BOOK_PLIES);
        EXPECT_LE(std::abs(searchedScore(board)), OPENING_SCORE);
    }
}

}  // namespace
