// The node search on its own: mates, draws, and the scores of positions without moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "eval/evaluate.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "search/node_steps.h"
#include "search/signals.h"
#include "tablebases/tablebases.h"
#include "search_test_support.h"
#include "support/game_text.h"
#include "support/mate_cases.h"
#include "support/test_data.h"

namespace {

#if defined(MORVANE_SANITIZED)
constexpr int LONGEST_MATE = 2;  // the slow instrumented build keeps to the shorter mates
#else
constexpr int LONGEST_MATE = 4;
#endif

}  // namespace

TEST(SearchNode, FindsShortMatesWithMatingLines) {
    std::vector<MateCase> cases = readMateCases();
    ASSERT_FALSE(cases.empty());
    for (const MateCase& c : cases) {
        SCOPED_TRACE(c.fen);
        if (std::abs(c.mate) > LONGEST_MATE) continue;
        TestSearch s;
        ASSERT_TRUE(s.setPosition(c.fen.c_str()));
        // Where it mates: no longer than the known distance. Where it is mated: a mate score (one
        // fixture line allows a longer defence than exists).
        int expected = c.mate > 0 ? MATE - (2 * c.mate - 1) : -MATE_LIMIT;
        auto reached = [&](int value) { return c.mate > 0 ? value >= expected : value < expected; };
        // Late quiet moves are pruned up to depth 8 and beside a mate already found, so the
        // shortest mate may show only some iterations beyond its own length.
        int value = 0;
        for (int depth = 1; depth <= 24 && !reached(value); depth++) value = s.searchDepth(depth);
        EXPECT_TRUE(reached(value)) << "score " << value;

        if (c.mate > 0) {
            const PVLine& pv = s.thread->pv;
            ASSERT_EQ(pv.length, MATE - value);
            Board board = s.thread->board;
            UndoRecord undo;
            for (int i = 0; i < pv.length; i++) {
                ASSERT_TRUE(moveIsPseudoLegal(board, pv.moves[i]));
                applyMove(board, pv.moves[i], undo);
                ASSERT_TRUE(moveWasLegal(board));
            }
            EXPECT_NE(board.checkers, 0u);
            EXPECT_EQ(legalMoveCount(board), 0);
        }
    }
}

TEST(SearchNode, PositionsWithoutMovesScoreMateOrZero) {
    struct Case {
        const char* fen;
        int expected;
    } cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},             // stalemate
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", -MATE},          // checkmate at the root
        {"k7/8/1K6/8/8/8/8/8 w - - 0 1", 0},               // bare kings: no moves needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestSearch s;
        ASSERT_TRUE(s.setPosition(c.fen));
        for (int depth = 1; depth <= 3; depth++) EXPECT_EQ(s.searchDepth(depth), c.expected);
        TTProbe entry;
        if (legalMoveCount(s.thread->board) == 0) {
            EXPECT_FALSE(probeTTEntry(s.thread->board.key, entry)) << "a node without moves stores nothing";
        }
    }
}

TEST(SearchNode, TableCutsOffOnlyOutsidePVNodesOrAtDepthZero) {
    struct Case {
        const char* fen;
        int depth;
        bool pvNode;
        bool cutsOff;
    } cases[] = {
        {START_FEN, 5, false, true},
        {START_FEN, 5, true, false},
        {START_FEN, 11, false, false},                                // stored too shallow
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", 0, true, true},          // in check at depth 0
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", 1, true, false},
    };
    for (const Case& c : cases) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(c.fen));
        storeTTEntry(s.thread->board.key, MOVE_NONE, 123, 0, 10, BOUND_EXACT);
        s.thread->depth = c.depth;
        ASSERT_EQ(setjmp(s.thread->abortJump), 0);
        PVLine pv;
        int alpha = c.pvNode ? -MATE : 122;
        int value = search(s.thread.get(), &pv, alpha, alpha + (c.pvNode ? 2 * MATE : 1), c.depth, 0);
        EXPECT_EQ(s.thread->nodes == 1 && value == 123, c.cutsOff) << c.fen << " depth " << c.depth;
    }
}

TEST(SearchNode, QuiescenceStandsPatOnItsOwnScore) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition("4k3/8/8/3p4/8/8/3P4/4K3 w - - 0 1"));
    SearchThread* t = s.thread.get();
    int eval = evaluateBoard(t->board, t->pawnKingTable);
    ASSERT_EQ(setjmp(t->abortJump), 0);
    PVLine pv;
    EXPECT_EQ(qsearch(t, &pv, eval - 100, eval - 50, 1), eval);  // above beta: the score, not beta
    EXPECT_EQ(qsearch(t, &pv, eval + 50, eval + 100, 1), eval);  // no capture at all: the score itself
    EXPECT_EQ(pv.length, 0);
    // An exact entry ends the node whatever its depth.
    storeTTEntry(t->board.key, MOVE_NONE, eval + 70, eval, 0, BOUND_EXACT);
    EXPECT_EQ(qsearch(t, &pv, eval - 100, eval + 100, 1), eval + 70);
}

TEST(SearchNode, InsufficientMaterial) {
    struct Case {
        const char* fen;
        bool drawn;
    } cases[] = {
        {"8/8/3k4/8/8/3K4/8/8 w - - 0 1", true},
        {"8/8/3k4/8/8/3K4/3N4/8 w - - 0 1", true},
        {"8/8/3k4/8/8/3K4/3B4/8 b - - 0 1", true},
        {"8/8/3k4/8/8/3K4/2NN4/8 w - - 0 1", true},
        {"8/8/3k4/8/8/3K4/2NB4/8 w - - 0 1", false},
        {"8/8/3k4/8/8/3K4/2BB4/8 w - - 0 1", false},
        {"8/8/3k4/3n4/8/3K4/3N4/8 w - - 0 1", false},
        {"8/8/3k4/8/8/3K4/3P4/8 w - - 0 1", false},
        {"8/8/3k4/8/8/3K4/3R4/8 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, c.fen, 0)) << c.fen;
        EXPECT_EQ(gameRuleValue(board, 1) == 0, c.drawn) << c.fen;
    }
}

TEST(SearchNode, FiftyMoveRuleAfterAHundredPlies) {
    Board board;
    ASSERT_TRUE(boardFromFEN(board, "4k3/8/8/8/8/8/8/3QK3 w - - 99 80", 0));
    EXPECT_EQ(gameRuleValue(board, 1), VALUE_NONE);
    ASSERT_TRUE(boardFromFEN(board, "4k3/8/8/8/8/8/8/3QK3 w - - 100 80", 0));
    EXPECT_EQ(gameRuleValue(board, 1), 0);
}

TEST(SearchNode, RepetitionInsideTheLineAndBeforeTheRoot) {
    // King shuffles from the position after e1f1; `height` of the moves were made by the search.
    const std::vector<std::string> shuffle = {"e1f1", "e8f8", "f1e1", "f8e8", "e1f1", "e8f8", "f1e1", "f8e8"};
    struct Case {
        int played;
        int height;
        bool drawn;
    } cases[] = {
        {5, 5, true},   // the position after e1f1 recurs inside the line
        {5, 4, false},  // its first occurrence is the root: a single earlier occurrence
        {4, 4, false},  // back at the root position
        {4, 0, false},  // seen once before the root
        {8, 0, true},   // third occurrence
        {8, 4, true},   // once at the root, once before it
        {4, 1, false},
    };
    for (const Case& c : cases) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0));
        ASSERT_TRUE(playMoves(board, std::vector<std::string>(shuffle.begin(), shuffle.begin() + c.played)));
        EXPECT_EQ(gameRuleValue(board, c.height) == 0, c.drawn) << c.played << " played, height " << c.height;
    }
}

TEST(SearchNode, RootIsSearchedEvenWhenItRepeats) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition("4k3/8/8/8/8/8/8/3QK3 w - - 0 1"));
    const std::vector<std::string> shuffle = {"e1f1", "e8f8", "f1e1", "f8e8"};
    ASSERT_TRUE(playMoves(s.thread->board, shuffle));
    ASSERT_TRUE(playMoves(s.thread->board, shuffle));
    EXPECT_GT(s.searchDepth(3), 500);
    EXPECT_GT(s.thread->pv.length, 0);
}

TEST(SearchNode, SameSearchGivesSameNodeCount) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    uint64_t counts[2];
    int values[2];
    for (int run = 0; run < 2; run++) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(fen));
        for (int depth = 1; depth <= 6; depth++) values[run] = s.searchDepth(depth);
        counts[run] = s.thread->nodes;
    }
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(values[0], values[1]);
}

TEST(SearchNode, AbortSignalLeavesThroughTheRestartPoint) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition(START_FEN));
    ABORT_SIGNAL = 1;
    int value = s.searchDepth(4);
    ABORT_SIGNAL = 0;
    EXPECT_EQ(value, VALUE_NONE);
    EXPECT_EQ(s.thread->nodes, 1u);
}

TEST(SearchNode, TablebaseAnswersInsideTheTree) {
    init_tb(threeFourPieceDir().c_str());
    ASSERT_GE(TB_LARGEST, 4) << "no 3-4-piece tables in " << threeFourPieceDir();
    struct Case {
        const char* fen;
        int value;  // at height 10 with the window (0, 1)
        int bound;
    } cases[] = {
        {"4B2K/6B1/8/k7/8/8/8/8 b - - 0 1", -MATE_LIMIT + 10, BOUND_UPPER},
        {"4k3/8/2b5/8/8/K5b1/8/8 b - - 0 1", MATE_LIMIT - 10, BOUND_LOWER},
        {"8/8/3K4/8/4N3/3k3B/8/8 b - - 0 1", 0, BOUND_EXACT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestSearch s;
        ASSERT_TRUE(s.setPosition(c.fen));
        SearchThread* t = s.thread.get();
        t->depth = 1;
        ASSERT_EQ(setjmp(t->abortJump), 0);
        PVLine pv;
        EXPECT_EQ(search(t, &pv, 0, 1, 1, 10), c.value);
        EXPECT_EQ(t->tbhits, 1u);
        TTProbe entry;
        ASSERT_TRUE(probeTTEntry(t->board.key, entry));
        EXPECT_EQ(entry.depth, 127);
        EXPECT_EQ(entry.bound, c.bound);
        EXPECT_EQ(entry.move, MOVE_NONE);
        EXPECT_EQ(entry.eval, VALUE_NONE);
        EXPECT_EQ(valueFromTT(entry.value, 10), c.value);
    }
    init_tb("");
}

// Both sets are built from their own values; the network's starts equal to the hand-written one's.
TEST(SearchNode, LateMoveReductionTable) {
    const EngineSettings settings{};
    const int columns[8] = {1, 2, 3, 4, 8, 16, 32, 63};
    struct Row {
        int depth;
        int reductions[8];
    } rows[] = {
        {3, {0, 1, 1, 1, 1, 2, 2, 2}},
        {8, {0, 1, 1, 2, 2, 3, 3, 4}},
        {16, {0, 1, 2, 2, 3, 4, 5, 5}},
        {63, {0, 2, 2, 3, 4, 5, 7, 8}},
    };
    for (const SearchValues* values : {&settings.handWrittenValues, &settings.netValues}) {
        for (const Row& row : rows)
            for (int i = 0; i < 8; i++)
                EXPECT_EQ(values->lmrTable[row.depth][columns[i]], row.reductions[i]) << row.depth << " " << columns[i];
        for (int i = 0; i < 64; i++) {
            EXPECT_EQ(values->lmrTable[0][i], 0);
            EXPECT_EQ(values->lmrTable[i][0], 0);
        }
    }
}

namespace {

// A depth-6 search in the given iteration; VALUE_NONE when it was abandoned.
int searchUntilAbort(SearchThread* t, int iteration) {
    t->depth = iteration;
    if (setjmp(t->abortJump) != 0) return VALUE_NONE;
    return search(t, &t->pv, -MATE, MATE, 6, 0);
}

}  // namespace

TEST(SearchNode, ClockAbortsFromTheSecondIterationUnlessPondering) {
    struct Case {
        int iteration;
        int useTimeManager;
        int hasMoveTime;
        int pondering;
        bool aborts;
    } cases[] = {
        {2, 1, 0, 0, true}, {2, 0, 1, 0, true}, {1, 1, 0, 0, false},
        {2, 0, 0, 0, false}, {2, 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        for (int hasMove : {0, 1}) {
            TestSearch s;
            ASSERT_TRUE(s.setPosition(START_FEN));
            s.limits.useTimeManager = c.useTimeManager;
            s.limits.hasMoveTime = c.hasMoveTime;
            s.info.hardTime = 0;  // out of time from the start
            s.info.hasMove = hasMove;
            IS_PONDERING = c.pondering;
            SearchThread* t = s.thread.get();
            int value = searchUntilAbort(t, c.iteration);
            IS_PONDERING = 0;
            EXPECT_EQ(value == VALUE_NONE, c.aborts) << "iteration " << c.iteration;
            if (c.aborts) {
                EXPECT_EQ(t->nodes, 1023u);
            }
            // The thread that finds the time over stops the other threads too, once the main
            // thread has a move to report.
            EXPECT_EQ(ABORT_SIGNAL.exchange(0), c.aborts && hasMove ? 1 : 0)
                << "iteration " << c.iteration << ", main thread with a move " << hasMove;
        }
    }
}
