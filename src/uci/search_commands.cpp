#include "uci/search_commands.h"

#include <cstdio>
#include <cstring>

#include "platform/affinity.h"
#include "search/driver.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "tablebases/tablebases.h"
#include "uci/option_ranges.h"

namespace {

constexpr int DEFAULT_HASH_MB = 16;

// The value text of a setoption line for `prefix`, or nullptr when the line is another option.
const char* optionValue(const char* line, const char* prefix) {
    size_t length = std::strlen(prefix);
    return std::strncmp(line, prefix, length) == 0 ? line + length : nullptr;
}

void go(void* request) { uciGo(static_cast<GoRequest*>(request)); }

void requestStop(CommandLoop& loop) {
    ABORT_SIGNAL.store(1);
    IS_PONDERING.store(0);
    loop.request.stopRequested.store(1);
    announceSignalChange();
}

void waitForGoJob(CommandLoop& loop) {
    if (!loop.goJobOutstanding) return;
    waitForMainThread(loop.pool);
    loop.goJobOutstanding = false;
}

// Before anything the running search depends on changes (the request, the pool, the table, the
// tablebases), a search still running is stopped and its go job waited for. The protocol sends
// such commands only between searches, when this finds the go job already returned.
void finishSearch(CommandLoop& loop) {
    if (!loop.goJobOutstanding) return;
    requestStop(loop);
    waitForGoJob(loop);
}

void setHash(CommandLoop& loop, const char* value) {
    finishSearch(loop);
    int requested = readNumber(value);
    if (resizeHashTable(clampToRange(requested, HASH_RANGE))) std::printf("info string set Hash to %dMB\n", requested);
}

void setThreads(CommandLoop& loop, const char* value) {
    finishSearch(loop);
    int requested = readNumber(value);
    SearchThread* pool = createThreadPool(clampToRange(requested, THREADS_RANGE));
    if (!pool) {
        std::printf("info string could not allocate %d threads, keeping %d\n", requested, loop.pool->threadCount);
        return;
    }
    freeThreadPool(loop.pool);
    loop.pool = pool;
    std::printf("info string set Threads to %d\n", requested);
}

}  // namespace

bool resizeHashTable(int megabytes) {
    if (initTT(static_cast<uint64_t>(megabytes))) return true;
    std::printf("info string could not allocate %dMB for Hash, keeping the previous table\n", megabytes);
    return false;
}

void goCommand(CommandLoop& loop, const char* line) {
    // A go that arrives while a search still runs ends that search first.
    finishSearch(loop);
    prepareGoRequest(loop.request, line, loop.position, loop.multiPV, loop.pool);
    // The flags are set here, before "stop" or "ponderhit" can be read for this search.
    beginSearchSignals(loop.request.ponder);
    if (!startOnMainThread(loop.pool, go, &loop.request)) {
        std::printf("info string could not start the search\n");
        return;
    }
    loop.goJobOutstanding = true;
}

void stopCommand(CommandLoop& loop) {
    requestStop(loop);
    waitForGoJob(loop);
}

void ponderhitCommand(CommandLoop&) {
    IS_PONDERING.store(0);
    announceSignalChange();
}

void newGameCommand(CommandLoop& loop) {
    finishSearch(loop);
    resetThreadPool(loop.pool);
    clearTT();
}

void setSearchOptions(CommandLoop& loop, const char* line) {
    if (const char* value = optionValue(line, "setoption name Hash value ")) setHash(loop, value);
    if (const char* value = optionValue(line, "setoption name Threads value ")) setThreads(loop, value);
    if (const char* value = optionValue(line, "setoption name MoveOverhead value ")) {
        int requested = readNumber(value);
        MoveOverhead.store(clampToRange(requested, MOVE_OVERHEAD_RANGE), std::memory_order_relaxed);
        std::printf("info string set MoveOverhead to %d\n", requested);
    }
    if (const char* value = optionValue(line, "setoption name SyzygyPath value ")) {
        finishSearch(loop);
        init_tb(value);
        std::printf("info string set SyzygyPath to %s\n", value);
    }
    if (const char* value = optionValue(line, "setoption name SyzygyProbeDepth value ")) {
        int requested = readNumber(value);
        TB_PROBE_DEPTH.store(clampToRange(requested, PROBE_DEPTH_RANGE), std::memory_order_relaxed);
        std::printf("info string set SyzygyProbeDepth to %u\n", static_cast<unsigned>(requested));
    }
}

void initSearchTables() { initLMRTable(); }

void createDefaultSearchState(CommandLoop& loop) {
    initTT(DEFAULT_HASH_MB);
    // Before the first search thread exists, which could change what it inherits.
    recordInheritedAffinity();
    loop.pool = createThreadPool(1);
    loop.goJobOutstanding = false;
}
