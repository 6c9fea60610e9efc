// The thread pool: the records, their parked system threads, and the wakes that start and end work.
#include "search/pool.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/affinity.h"
#include "search/iterative_deepening.h"

// What the threads of one pool share to park and to be woken. Every field but `threads` is read
// and written under `lock`.
struct PoolControl {
    PlatformMutex lock;
    PlatformCondition helpersWake;  // a new search for the helpers, or the end of the pool
    PlatformCondition helpersDone;  // the last helper has parked again
    PlatformCondition mainWake;     // a job for the main thread, or the end of the pool
    PlatformCondition mainDone;     // the main thread's job has returned
    unsigned searchesStarted;       // counts the wakes of the helpers
    int helpersSearching;
    ThreadEntry mainJob;  // the main thread's job while it runs, else nullptr
    void* mainArgument;
    bool closing;
    bool bindsProcessors;
    int started;              // records 0 .. started-1 have their system thread
    PlatformThread* threads;  // one a record
};

namespace {

constexpr int BINDING_THREAD_COUNT = 8;

void clearLearningTables(SearchThread& thread) {
    std::memset(&thread.pawnKingTable, 0, sizeof thread.pawnKingTable);
    std::memset(thread.killers, 0, sizeof thread.killers);
    std::memset(thread.counterMoves, 0, sizeof thread.counterMoves);
    std::memset(thread.history, 0, sizeof thread.history);
    std::memset(thread.counterMoveHistory, 0, sizeof thread.counterMoveHistory);
    std::memset(thread.followUpHistory, 0, sizeof thread.followUpHistory);
    std::memset(thread.fourPlyHistory, 0, sizeof thread.fourPlyHistory);
    std::memset(thread.captureHistory, 0, sizeof thread.captureHistory);
    std::memset(&thread.correction, 0, sizeof thread.correction);
}

void prepareRecords(SearchThread* pool, int count, PoolControl* control) {
    for (int i = 0; i < count; i++) {
        SearchThread& thread = pool[i];
        prepareThreadStacks(thread);
        thread.index = i;
        thread.pool = pool;
        thread.threadCount = count;
        thread.control = control;
        thread.nodes.store(0, std::memory_order_relaxed);
        thread.tbhits.store(0, std::memory_order_relaxed);
        // The line slots carry over between searches; they start out empty.
        std::memset(thread.lineValues, 0, sizeof thread.lineValues);
        std::memset(thread.lineBestMoves, 0, sizeof thread.lineBestMoves);
        std::memset(thread.linePonderMoves, 0, sizeof thread.linePonderMoves);
        clearLearningTables(thread);
    }
}

PoolControl* newControl(int count) {
    PoolControl* control = new (std::nothrow) PoolControl{};
    if (!control) return nullptr;
    control->threads = new (std::nothrow) PlatformThread[static_cast<size_t>(count)];
    if (!control->threads) {
        delete control;
        return nullptr;
    }
    initMutex(control->lock);
    for (PlatformCondition* condition :
         {&control->helpersWake, &control->helpersDone, &control->mainWake, &control->mainDone})
        initCondition(*condition);
    control->bindsProcessors = count > BINDING_THREAD_COUNT;
    return control;
}

void deleteControl(PoolControl* control) {
    destroyMutex(control->lock);
    for (PlatformCondition* condition :
         {&control->helpersWake, &control->helpersDone, &control->mainWake, &control->mainDone})
        destroyCondition(*condition);
    delete[] control->threads;
    delete control;
}

// A helper searches once for every wake until the pool ends.
void runHelper(SearchThread* thread, PoolControl& control) {
    unsigned searchesSeen = 0;
    lockMutex(control.lock);
    for (;;) {
        while (control.searchesStarted == searchesSeen && !control.closing)
            waitCondition(control.helpersWake, control.lock);
        if (control.closing) break;
        searchesSeen = control.searchesStarted;
        unlockMutex(control.lock);
        iterativeDeepening(thread);
        lockMutex(control.lock);
        if (--control.helpersSearching == 0) wakeAllWaiters(control.helpersDone);
    }
    unlockMutex(control.lock);
}

// The main thread runs each job it is handed until the pool ends.
void runMain(PoolControl& control) {
    lockMutex(control.lock);
    for (;;) {
        while (!control.mainJob && !control.closing) waitCondition(control.mainWake, control.lock);
        if (!control.mainJob) break;
        ThreadEntry job = control.mainJob;
        void* argument = control.mainArgument;
        unlockMutex(control.lock);
        job(argument);
        lockMutex(control.lock);
        control.mainJob = nullptr;
        wakeAllWaiters(control.mainDone);
    }
    unlockMutex(control.lock);
}

void runPoolThread(void* record) {
    SearchThread* thread = static_cast<SearchThread*>(record);
    PoolControl& control = *thread->control;
    // The binding is made once for the life of the thread, before its first search.
    if (control.bindsProcessors) bindSearchThread(thread->index);
    if (thread->index == 0) runMain(control);
    else runHelper(thread, control);
}

// Closes the pool and joins its threads: the parked ones wake, see the end, and return.
void endThreads(PoolControl* control) {
    lockMutex(control->lock);
    control->closing = true;
    wakeAllWaiters(control->helpersWake);
    wakeAllWaiters(control->mainWake);
    unlockMutex(control->lock);
    for (int i = 0; i < control->started; i++) joinThread(control->threads[i]);
}

}  // namespace

SearchThread* createThreadPool(int count) {
    if (count < 1) return nullptr;
    SearchThread* pool = new (std::nothrow) SearchThread[static_cast<size_t>(count)];
    if (!pool) return nullptr;
    PoolControl* control = newControl(count);
    if (!control) {
        delete[] pool;
        return nullptr;
    }
    prepareRecords(pool, count, control);

    // A thread that starts reads only its own record and the control, never the thread count.
    while (control->started < count && startThread(control->threads[control->started], runPoolThread,
                                                   &pool[control->started]))
        control->started++;
    if (control->started == 0) {
        deleteControl(control);
        delete[] pool;
        return nullptr;
    }
    if (control->started < count) {
        std::printf("info string could not start search thread %d, searching with %d\n", control->started,
                    control->started);
        std::fflush(stdout);
        for (int i = 0; i < count; i++) pool[i].threadCount = control->started;
    }
    return pool;
}

void resetThreadPool(SearchThread* pool) {
    for (int i = 0; i < pool->threadCount; i++) clearLearningTables(pool[i]);
}

void freeThreadPool(SearchThread* pool) {
    if (!pool) return;
    PoolControl* control = pool->control;
    endThreads(control);
    deleteControl(control);
    delete[] pool;
}

void startHelpers(SearchThread* pool) {
    PoolControl& control = *pool->control;
    lockMutex(control.lock);
    control.helpersSearching = pool->threadCount - 1;
    if (control.helpersSearching > 0) {
        control.searchesStarted++;
        wakeAllWaiters(control.helpersWake);
    }
    unlockMutex(control.lock);
}

void waitForHelpers(SearchThread* pool) {
    PoolControl& control = *pool->control;
    lockMutex(control.lock);
    while (control.helpersSearching > 0) waitCondition(control.helpersDone, control.lock);
    unlockMutex(control.lock);
}

bool startOnMainThread(SearchThread* pool, ThreadEntry entry, void* argument) {
    PoolControl& control = *pool->control;
    lockMutex(control.lock);
    bool idle = !control.mainJob;
    if (idle) {
        control.mainJob = entry;
        control.mainArgument = argument;
        wakeOneWaiter(control.mainWake);
    }
    unlockMutex(control.lock);
    return idle;
}

void waitForMainThread(SearchThread* pool) {
    PoolControl& control = *pool->control;
    lockMutex(control.lock);
    while (control.mainJob) waitCondition(control.mainDone, control.lock);
    unlockMutex(control.lock);
}
