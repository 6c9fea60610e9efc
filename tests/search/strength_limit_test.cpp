// The strength limit in the driver: its settings follow the rating, its moves are legal, vary with
// the games begun and repeat for the same game, and a low rating loses material against full
// strength.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "moves/makemove.h"
#include "moves/movegen.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/strength_limit.h"
#include "search/tt.h"
#include "search/tunables.h"
#include "support/test_data.h"

namespace {

TEST(StrengthSettings, FollowTheRating) {
    StrengthSettings previous = strengthSettingsAt(STRENGTH_ELO_MIN);
    EXPECT_EQ(strengthSettingsAt(STRENGTH_ELO_MIN - 500).nodes, previous.nodes);
    for (int elo = STRENGTH_ELO_MIN + 50; elo <= STRENGTH_ELO_MAX; elo += 50) {
        SCOPED_TRACE(elo);
        const StrengthSettings settings = strengthSettingsAt(elo);
        // Above the strongest setting every rating plays as it.
        if (elo - 50 < STRENGTH_ELO_TOP) EXPECT_GT(settings.nodes, previous.nodes);
        else EXPECT_EQ(settings.nodes, previous.nodes);
        EXPECT_LE(settings.temperature, previous.temperature);
        EXPECT_LE(settings.maxLoss, previous.maxLoss);
        EXPECT_GE(settings.lines, 2);
        previous = settings;
    }
    EXPECT_EQ(strengthSettingsAt(STRENGTH_ELO_MAX + 500).nodes, previous.nodes);
}

struct StrengthTest : testing::Test {
    SearchThread* pool = nullptr;

    static void SetUpTestSuite() {
        ASSERT_TRUE(initTT(16));
    }
    void SetUp() override { pool = createThreadPool(1); }
    void TearDown() override {
        freeThreadPool(pool);
        beginSearchSignals(0);
    }

    // One move as a fresh game would play it: tables cleared, silent, full strength searching
    // `nodes` nodes, or the strength limit at `elo` in the game numbered `game`.
    Move play(const Board& board, int elo, uint64_t game, uint64_t nodes = 0) {
        resetThreadPool(pool);
        clearTT();
        SearchLimits limits{};
        limits.startTime = static_cast<double>(tickCount());
        limits.silent = 1;
        limits.multiPV = 1;
        if (nodes) limits.nodeLimit = limits.softNodeLimit = nodes;
        if (elo) limitStrength(limits, board, elo, game);
        beginSearchSignals(0);
        Move best = MOVE_NONE, ponder = MOVE_NONE;
        getBestMove(pool, board, limits, EngineSettings{}, &best, &ponder);
        return best;
    }
};

bool isLegal(const Board& board, Move move) {
    Board scratch = board;
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(scratch, moves, count);
    for (int i = 0; i < count; i++)
        if (moves[i] == move) return true;
    return false;
}

TEST_F(StrengthTest, MovesAreLegalVaryByGameAndRepeatWithinOne) {
    for (const char* fen : {START_FEN, "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10"}) {
        SCOPED_TRACE(fen);
        Board board;
        ASSERT_TRUE(boardFromFEN(board, fen, 0));
        std::set<Move> chosen;
        for (uint64_t game = 0; game < 12; game++) {
            const Move move = play(board, STRENGTH_ELO_MIN, game);
            EXPECT_TRUE(isLegal(board, move)) << game;
            EXPECT_EQ(play(board, STRENGTH_ELO_MIN, game), move) << game;
            chosen.insert(move);
        }
        EXPECT_GE(chosen.size(), 3u);
    }
}

int materialOf(const Board& board, int colour) {
    const int values[5] = {1, 3, 3, 5, 9};
    int total = 0;
    for (int type = PAWN; type <= QUEEN; type++) total += values[type] * popcount(piecesOf(board, colour, type));
    return total;
}

// Short games from the first openings, each side once limited to the lowest rating against full
// strength at a node budget. The limited side ends behind in material more often than ahead.
TEST_F(StrengthTest, LowRatingLosesMaterialAgainstFullStrength) {
    const std::vector<std::string> openings = readTestDataLines("openings.epd");
    ASSERT_GE(openings.size(), 4u);
    int behind = 0, ahead = 0;
    for (int game = 0; game < 8; game++) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, openings[game / 2].c_str(), 0));
        const int limitedColour = game % 2 == 0 ? board.sideToMove : !board.sideToMove;
        for (int ply = 0; ply < 40; ply++) {
            const bool limited = board.sideToMove == limitedColour;
            const Move move = limited ? play(board, STRENGTH_ELO_MIN, game) : play(board, 0, 0, 20000);
            if (!isLegal(board, move)) break;  // the game is over
            UndoRecord undo;
            applyMove(board, move, undo);
            if (board.fiftyMoveCount == 0) board.historyLength = 0;
        }
        const int balance = materialOf(board, limitedColour) - materialOf(board, !limitedColour);
        behind += balance < 0;
        ahead += balance > 0;
    }
    EXPECT_GT(behind, ahead + 2) << behind << " behind, " << ahead << " ahead";
}

}  // namespace
