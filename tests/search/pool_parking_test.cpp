// The pool's system threads: the main thread runs the jobs it is handed, one at a time, always on
// the same thread; helpers woken at once after the pool is made still take part in the search.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "search/driver.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/tt.h"

namespace {

struct Job {
    std::atomic<int> runs{0};
    std::atomic<bool> mayReturn{true};
    std::thread::id ranOn;
};

void runJob(void* record) {
    Job& job = *static_cast<Job*>(record);
    job.ranOn = std::this_thread::get_id();
    while (!job.mayReturn.load()) std::this_thread::yield();
    job.runs++;
}

TEST(PoolMainThread, RunsEveryJobOnItsOwnThreadOneAtATime) {
    SearchThread* pool = createThreadPool(2);
    ASSERT_NE(pool, nullptr);
    Job job;
    std::thread::id first;
    for (int round = 0; round < 3; round++) {
        job.mayReturn = false;
        ASSERT_TRUE(startOnMainThread(pool, runJob, &job));
        // A second job is refused while the first has not returned.
        EXPECT_FALSE(startOnMainThread(pool, runJob, &job));
        job.mayReturn = true;
        waitForMainThread(pool);
        EXPECT_EQ(job.runs.load(), round + 1);
        EXPECT_NE(job.ranOn, std::this_thread::get_id());
        if (round == 0) first = job.ranOn;
        EXPECT_EQ(job.ranOn, first) << "round " << round;
    }
    // Waiting without a job returns at once.
    waitForMainThread(pool);
    freeThreadPool(pool);
}

TEST(PoolHelpers, SearchRightAfterThePoolIsMade) {
    ASSERT_TRUE(initTT(16));
    Board board;
    ASSERT_TRUE(boardFromFEN(board, START_FEN, 0));
    SearchLimits limits{};
    limits.hasDepthLimit = 1;
    limits.depthLimit = 6;
    limits.multiPV = 1;
    for (int round = 0; round < 10; round++) {
        SearchThread* pool = createThreadPool(6);
        ASSERT_NE(pool, nullptr);
        limits.startTime = static_cast<double>(tickCount());
        beginSearchSignals(0);
        Move best = MOVE_NONE, ponder = MOVE_NONE;
        getBestMove(pool, board, limits, EngineSettings{}, &best, &ponder);
        EXPECT_NE(best, MOVE_NONE);
        // Every helper searched: none was left parked by a wake that came before it first waited.
        for (int i = 1; i < 6; i++) EXPECT_GT(pool[i].nodes.load(), 0u) << "round " << round << ", helper " << i;
        freeThreadPool(pool);
    }
    beginSearchSignals(0);
}

}  // namespace
