#include "uci/search_commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "eval/nnue/network.h"
#include "platform/affinity.h"
#include "search/driver.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/strength_limit.h"
#include "search/tt.h"
#include "tablebases/tablebases.h"
#include "uci/answers.h"
#include "uci/option_ranges.h"

namespace {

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

}  // namespace

bool resizeHashTable(int megabytes) {
    if (initTT(static_cast<uint64_t>(megabytes))) return true;
    std::printf("info string could not allocate %dMB for Hash, keeping the previous table\n", megabytes);
    return false;
}

namespace {

struct OwnSearch {
    OwnSearchJob job;
    SearchThread* pool;
    void* argument;
};

void runOwnSearch(void* record) {
    const OwnSearch& search = *static_cast<const OwnSearch*>(record);
    search.job(search.pool, search.argument);
}

}  // namespace

bool runOnOwnSearchState(CommandLoop& loop, int threads, int megabytes, OwnSearchJob job, void* argument) {
    finishSearch(loop);
    SearchThread* pool = createThreadPool(threads);
    if (!pool) {
        std::printf("info string could not allocate %d threads\n", threads);
        return false;
    }
    int sessionMegabytes = static_cast<int>(megabytesOfTT());
    if (!resizeHashTable(megabytes)) {
        freeThreadPool(pool);
        return false;
    }
    // The pool's main thread has the stack a search needs.
    OwnSearch search{job, pool, argument};
    if (startOnMainThread(pool, runOwnSearch, &search)) waitForMainThread(pool);
    else runOwnSearch(&search);
    freeThreadPool(pool);
    resizeHashTable(sessionMegabytes);
    return true;
}

void goCommand(CommandLoop& loop, const char* line) {
    // A go that arrives while a search still runs ends that search first.
    finishSearch(loop);
    prepareGoRequest(loop.request, line, loop.position, loop.settings, loop.pool);
    if (loop.settings.limitStrength)
        limitStrength(loop.request.limits, loop.position, loop.settings.elo, loop.gamesBegun);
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

void answerLastSearch(CommandLoop& loop) {
    if (!loop.goJobOutstanding) return;
    if (loop.request.limits.isInfinite || IS_PONDERING.load()) requestStop(loop);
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

bool setHashOption(CommandLoop& loop, int megabytes) {
    finishSearch(loop);
    return resizeHashTable(megabytes);
}

bool setThreadsOption(CommandLoop& loop, int count) {
    finishSearch(loop);
    SearchThread* pool = createThreadPool(count);
    if (!pool) {
        std::printf("info string could not allocate %d threads, keeping %d\n", count, loop.pool->threadCount);
        return false;
    }
    freeThreadPool(loop.pool);
    loop.pool = pool;
    return true;
}

namespace {

// Names the entries of a SyzygyPath value that are not folders; the tables are looked for in the
// others.
void answerEntriesThatAreNoFolders(const char* paths) {
    if (std::strcmp(paths, "<empty>") == 0) return;
    for (const char* entry = paths; *entry;) {
        size_t length = std::strcspn(entry, ";");
        if (length) {
            std::error_code error;
            std::filesystem::file_status status = std::filesystem::status(std::string(entry, length), error);
            Token word{entry, length};
            if (status.type() == std::filesystem::file_type::not_found) answerWord("SyzygyPath folder ", word, " does not exist");
            else if (error) answerWord("SyzygyPath folder ", word, " cannot be read");
            else if (status.type() != std::filesystem::file_type::directory) answerWord("SyzygyPath ", word, " is not a folder");
        }
        entry += length;
        if (*entry == ';') entry++;
    }
}

}  // namespace

void setSyzygyPathOption(CommandLoop& loop, const char* paths) {
    finishSearch(loop);
    answerEntriesThatAreNoFolders(paths);
    init_tb(paths);
}

bool setUseNNUEOption(CommandLoop& loop, bool useNet) {
    finishSearch(loop);
    if (useNet && !netIsLoaded()) {
        std::printf("info string no net could be read, keeping the hand-written evaluation\n");
        return false;
    }
    // The table's evaluations and scores are the other evaluator's.
    if (useNet != loop.settings.useNNUE) clearTT();
    loop.settings.useNNUE = useNet;
    return true;
}

void setTunableOption(CommandLoop& loop, int id, int value) {
    finishSearch(loop);
    setSearchValue(searchValuesInForce(loop.settings), id, value);
}

bool setEvalFileOption(CommandLoop& loop, const char* path) {
    finishSearch(loop);
    const char* why = "";
    if (path[0] == '\0' || std::strcmp(path, "<empty>") == 0) {
        if (NetReadStatus status = loadDefaultNet(); status != NET_OK) {
            std::printf("info string the built-in net cannot be read (%s), keeping the %s\n", netReadStatusText(status),
                        netIsLoaded() ? "current net" : "hand-written evaluation");
            return false;
        }
    } else if (!loadNetFile(path, &why)) {
        std::printf("info string could not load the net %s (%s), keeping the current net\n", path, why);
        return false;
    }
    // The table's evaluations and scores are the replaced net's.
    if (loop.settings.useNNUE) clearTT();
    return true;
}

bool startsWithNet(const CommandLoop& loop) { return DEFAULT_USE_NNUE && loop.builtInNet == NET_OK; }

void createDefaultSearchState(CommandLoop& loop) {
    initTT(DEFAULT_HASH_MB);
    loop.settings.useNNUE = startsWithNet(loop);
    // Before the first search thread exists, which could change what it inherits.
    recordInheritedAffinity();
    loop.pool = createThreadPool(1);
    loop.goJobOutstanding = false;
}
