// The search driver over a pool: the reported moves, the helper threads, the depth limit and
// the MultiPV lines.
#include <gtest/gtest.h>

#include <set>

#include "moves/movegen.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/tt.h"

namespace {

// Runs whole searches through getBestMove and checks the moves it reports against the legal moves
// and against the line slots of the main thread, pool[0]. A test first creates its pool with
// usePool, then describes the search with depthLimits and starts it with run, which resets the
// signals each time. The transposition table is set up once and shared by the whole suite, so
// entries of one search are there for the next unless a test clears them. TearDown frees the pool
// and resets the signals for the tests that follow.
struct DriverTest : testing::Test {
    SearchThread* pool = nullptr;

    static void SetUpTestSuite() {
        ASSERT_TRUE(initTT(16));
    }
    void TearDown() override {
        if (pool) freeThreadPool(pool);
        // Other tests of this program search without the driver.
        beginSearchSignals(0);
    }
    // Call this once per test: TearDown frees the one pool it finds, and a second call would
    // overwrite the pointer to the first.
    void usePool(int threads) {
        pool = createThreadPool(threads);
        ASSERT_NE(pool, nullptr);
    }
    static SearchLimits depthLimits(int depth, int multiPV = 1) {
        // The braces zero every limit that is not set below, so the depth is the one limit given.
        SearchLimits limits{};
        limits.startTime = static_cast<double>(tickCount());
        limits.hasDepthLimit = 1;
        limits.depthLimit = depth;
        limits.multiPV = multiPV;
        return limits;
    }
    static std::set<Move> legalMoves(const char* fen) {
        Board board;
        boardFromFEN(board, fen, 0);
        Move moves[MAX_MOVES];
        int count = 0;
        genAllLegalMoves(board, moves, count);
        return std::set<Move>(moves, moves + count);
    }
    void run(const char* fen, const SearchLimits& limits, Move& best, Move& ponder, bool stoppedAlready = false) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, fen, 0));
        beginSearchSignals(0);
        // The flag is raised after the signals are reset and before the search starts, so the
        // driver finds it already set on entry.
        if (stoppedAlready) ABORT_SIGNAL.store(1);
        getBestMove(pool, board, limits, EngineSettings{}, &best, &ponder);
    }
};

const char* const MIDDLEGAME = "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";

TEST_F(DriverTest, DepthLimitedSearchReportsALegalMoveAndItsReply) {
    usePool(1);
    Move best = MOVE_NONE, ponder = MOVE_NONE;
    run(MIDDLEGAME, depthLimits(5), best, ponder);
    EXPECT_EQ(pool[0].depth, 5);
    EXPECT_TRUE(legalMoves(MIDDLEGAME).count(best));
    EXPECT_NE(ponder, MOVE_NONE);
    EXPECT_EQ(ABORT_SIGNAL.load(), 1);  // raised to end the helpers, and left raised
}

TEST_F(DriverTest, PositionWithoutLegalMovesReportsNoMove) {
    usePool(1);
    // The first position is stalemate and the second is checkmate; both must be answered without a
    // move.
    const char* const positions[] = {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"};
    for (const char* fen : positions) {
        // The line slots still hold the previous search's moves; none of them may come back.
        Move best = 1, ponder = 1;
        // The line count is 0 here instead of the default 1, which the driver must accept as well.
        SearchLimits limits = depthLimits(3, 0);
        run(fen, limits, best, ponder);
        EXPECT_EQ(best, MOVE_NONE) << fen;
        EXPECT_EQ(ponder, MOVE_NONE) << fen;
    }
}

TEST_F(DriverTest, SearchStoppedBeforeTheFirstDepthPlaysTheFirstLegalMove) {
    usePool(2);
    Board board;
    boardFromFEN(board, MIDDLEGAME, 0);
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    // The reply starts as 1 so that the check for MOVE_NONE shows that the driver wrote it.
    Move best = MOVE_NONE, ponder = 1;
    run(MIDDLEGAME, depthLimits(10), best, ponder, true);
    EXPECT_EQ(best, moves[0]);
    EXPECT_EQ(ponder, MOVE_NONE);
}

TEST_F(DriverTest, HelpersSearchButTheMainThreadAnswers) {
    usePool(4);
    Move best = MOVE_NONE, ponder = MOVE_NONE;
    run(MIDDLEGAME, depthLimits(7), best, ponder);
    EXPECT_EQ(best, pool[0].lineBestMoves[0]);
    EXPECT_EQ(ponder, pool[0].linePonderMoves[0]);
    // A helper that never started would leave its node count at zero.
    for (int i = 1; i < 4; i++) EXPECT_GT(pool[i].nodes.load(), 0u) << "thread " << i;
}

TEST_F(DriverTest, MultiPVLinesHaveDistinctFirstMoves) {
    usePool(1);
    struct Case {
        const char* fen;
        int lines;
    };
    // The king of the second position has exactly three legal moves: each line takes one.
    const Case cases[] = {{MIDDLEGAME, 3}, {"7k/8/8/8/8/8/8/K7 w - - 0 1", 3}};
    for (const Case& c : cases) {
        std::set<Move> legal = legalMoves(c.fen);
        // With fewer legal moves than lines, distinct first moves would be impossible and the
        // check below would mean nothing.
        ASSERT_GE(legal.size(), static_cast<size_t>(c.lines)) << c.fen;
        Move best = MOVE_NONE, ponder = MOVE_NONE;
        run(c.fen, depthLimits(6, c.lines), best, ponder);
        std::set<Move> firstMoves;
        for (int i = 0; i < c.lines; i++) {
            EXPECT_TRUE(legal.count(pool[0].lineBestMoves[i])) << c.fen << " line " << i;
            firstMoves.insert(pool[0].lineBestMoves[i]);
        }
        // The set drops duplicates, so three lines of which two share a first move would give 2
        // instead of 3.
        EXPECT_EQ(firstMoves.size(), static_cast<size_t>(c.lines)) << c.fen;
        EXPECT_EQ(best, pool[0].lineBestMoves[0]) << c.fen;
    }
}

TEST_F(DriverTest, OneThreadSearchesAreRepeatable) {
    usePool(1);
    uint64_t nodes[2];
    for (uint64_t& count : nodes) {
        // Both the threads and the table must be cleared; otherwise the second search would start
        // with what the first one learnt and could visit a different number of nodes.
        resetThreadPool(pool);
        clearTT();
        Move best, ponder;
        run(MIDDLEGAME, depthLimits(8), best, ponder);
        count = pool[0].nodes.load();
    }
    EXPECT_EQ(nodes[0], nodes[1]);
}

// The root restricted to listed moves: the answer, every line, and the answer of a search
// stopped before its first depth come from the list, with helpers and several lines.
TEST_F(DriverTest, RestrictedRootAnswersOnlyListedMoves) {
    usePool(3);
    Board board;
    ASSERT_TRUE(boardFromFEN(board, MIDDLEGAME, 0));
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    ASSERT_GT(count, 6);
    struct Case {
        int first, listed, lines;
        bool stoppedAlready;
    };
    // No case lists moves[0], the move an unrestricted search plays when it is stopped at once.
    // The stopped case lists moves[3] and moves[4], so its answer must be moves[3]. The check that
    // count is above 6 keeps these indices inside the list.
    const Case cases[] = {{count - 1, 1, 1, false}, {2, 3, 1, false}, {count - 4, 4, 2, false}, {3, 2, 1, true}};
    for (const Case& c : cases) {
        SearchLimits limits = depthLimits(7, c.lines);
        limits.rootMoveCount = c.listed;
        for (int i = 0; i < c.listed; i++) limits.rootMoves[i] = moves[c.first + i];
        const std::set<Move> listed(limits.rootMoves, limits.rootMoves + c.listed);
        Move best = MOVE_NONE, ponder = MOVE_NONE;
        run(MIDDLEGAME, limits, best, ponder, c.stoppedAlready);
        EXPECT_TRUE(listed.count(best)) << "first " << c.first << " listed " << c.listed;
        if (c.stoppedAlready) {
            EXPECT_EQ(best, limits.rootMoves[0]);
            // A search stopped before its first depth has no finished lines to compare.
            continue;
        }
        for (int i = 0; i < c.lines; i++)
            EXPECT_TRUE(listed.count(pool[0].lineBestMoves[i])) << "first " << c.first << " line " << i;
    }
}

}  // namespace
