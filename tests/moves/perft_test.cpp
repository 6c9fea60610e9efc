// Perft of every fixture position at every depth, the last ply's count against the moves made, the
// per-root-move breakdown and the depth cut.
#include <climits>
#include <map>

#include "moves/perft.h"
#include "moves_test_helpers.h"

namespace {

// Above every count of the fixture: each depth runs in every build, under the sanitizers too.
constexpr uint64_t LEAF_LIMIT = 5000000;

// Each side has exactly one legal move, the king's step to and fro, at every ply.
const char* const LOCKED_FEN = "4b2k/3pPp1p/3P1P1P/8/8/p1p1p3/P1PpP3/K2B4 w - - 0 1";

TEST(Perft, FixturePositionsAtEveryDepth) {
    std::vector<PerftEntry> entries = readPerftFixture();
    ASSERT_GT(entries.size(), 200u) << "perft fixture missing or unreadable";
    int run = 0;
    for (const PerftEntry& e : entries) {
        if (e.count > LEAF_LIMIT) continue;
        Board b = positionFrom(e.fen.c_str());
        Board before = b;
        EXPECT_EQ(perft(b, e.depth), e.count) << e.fen << " depth " << e.depth;
        EXPECT_TRUE(sameBoard(b, before)) << e.fen;
        run++;
    }
    EXPECT_EQ(static_cast<size_t>(run), entries.size()) << "fixture depths left out";
}

TEST(Perft, DepthZeroAndBelowCountOne) {
    Board b = positionFrom(START_FEN);
    EXPECT_EQ(perft(b, 0), 1u);
    EXPECT_EQ(perft(b, -5), 1u);
    EXPECT_EQ(perft(b, 1), 20u);
    EXPECT_EQ(perft(b, 2), 400u);
}

// The count without makes equals the moves that survive the make and its legality test, on every
// fixture position and along random games from them (pins, checks, en passant, castling).
TEST(Perft, LastPlyCountEqualsTheLegalMovesMade) {
    const int plies = 80;
    TestRandom random{2024};
    int positions = 0;
    for (const std::string& fen : readFixtureFENs()) {
        Board b = positionFrom(fen.c_str());
        for (int ply = 0; ply < plies; ply++) {
            std::vector<Move> legal = legalMoves(b);
            ASSERT_EQ(legalMoveCount(b), legal.size()) << fenOf(b);
            positions++;
            if (legal.empty()) break;
            UndoRecord undo;
            applyMove(b, legal[random.below(static_cast<int>(legal.size()))], undo);
            b.historyLength = 0;
        }
    }
    EXPECT_GT(positions, 1000);
}

// The breakdown lists the legal moves in generation order and its parts add up to the count.
TEST(Perft, DivideAddsUpToTheFixtureCount) {
    for (const PerftEntry& e : readPerftFixture()) {
        if (e.count > LEAF_LIMIT / 10) continue;
        Board b = positionFrom(e.fen.c_str());
        Board before = b;
        RootMoveCount counts[MAX_MOVES];
        int moves = -1;
        EXPECT_EQ(perftDivide(b, e.depth, counts, moves), e.count) << e.fen << " depth " << e.depth;
        ASSERT_GE(moves, 0);
        std::vector<Move> listed;
        uint64_t sum = 0;
        for (int i = 0; i < moves; i++) {
            listed.push_back(counts[i].move);
            sum += counts[i].leaves;
        }
        EXPECT_EQ(sum, e.count) << e.fen << " depth " << e.depth;
        EXPECT_EQ(listed, legalMoves(b)) << e.fen;
        EXPECT_TRUE(sameBoard(b, before)) << e.fen;
    }
}

TEST(Perft, StartPositionDivideAtDepthThree) {
    const std::map<std::string, uint64_t> expected = {
        {"a2a3", 380}, {"b2b3", 420}, {"c2c3", 420}, {"d2d3", 539}, {"e2e3", 599}, {"f2f3", 380},
        {"g2g3", 420}, {"h2h3", 380}, {"a2a4", 420}, {"b2b4", 421}, {"c2c4", 441}, {"d2d4", 560},
        {"e2e4", 600}, {"f2f4", 401}, {"g2g4", 421}, {"h2h4", 420}, {"b1a3", 400}, {"b1c3", 440},
        {"g1f3", 440}, {"g1h3", 400},
    };
    Board b = positionFrom(START_FEN);
    RootMoveCount counts[MAX_MOVES];
    int moves = 0;
    EXPECT_EQ(perftDivide(b, 3, counts, moves), 8902u);
    std::map<std::string, uint64_t> got;
    for (int i = 0; i < moves; i++) got[moveText(counts[i].move, 0)] = counts[i].leaves;
    EXPECT_EQ(got, expected);
}

TEST(Perft, DivideAtDepthZeroAndBelowListsNothing) {
    Board b = positionFrom(START_FEN);
    RootMoveCount counts[MAX_MOVES];
    for (int depth : {0, -1, INT_MIN}) {
        int moves = -1;
        EXPECT_EQ(perftDivide(b, depth, counts, moves), 1u) << depth;
        EXPECT_EQ(moves, 0) << depth;
    }
}

// Plays reversible moves until the key history holds `length` keys.
void fillHistory(Board& b, int length) {
    Move shuffle[4] = {makeMove(6, 21), makeMove(62, 45), makeMove(21, 6), makeMove(45, 62)};
    UndoRecord undo;
    for (int i = 0; b.historyLength < length; i++) applyMove(b, shuffle[i % 4], undo);
}

// A depth past what the key history holds is cut to what it holds: nothing is written past the
// history (the sanitizers watch), and depths inside it stay exact.
TEST(Perft, DepthIsCutToTheKeyHistory) {
    Board b = positionFrom(START_FEN);
    fillHistory(b, KEY_HISTORY_SIZE - 4);  // the start position again, room for four plies
    Board before = b;
    EXPECT_EQ(perft(b, 3), 8902u);
    EXPECT_EQ(perft(b, 4), 197281u);
    EXPECT_EQ(perft(b, 5), 197281u);
    EXPECT_EQ(perft(b, INT_MAX), 197281u);
    RootMoveCount counts[MAX_MOVES];
    int moves = 0;
    EXPECT_EQ(perftDivide(b, INT_MAX, counts, moves), 197281u);
    EXPECT_EQ(moves, 20);
    EXPECT_TRUE(sameBoard(b, before));

    Board locked = positionFrom(LOCKED_FEN);
    EXPECT_EQ(perft(locked, KEY_HISTORY_SIZE), 1u);
    EXPECT_EQ(perft(locked, INT_MAX), 1u);
    EXPECT_EQ(locked.historyLength, 0);
}

}  // namespace
