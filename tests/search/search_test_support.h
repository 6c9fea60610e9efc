// A search thread of its own for tests that call the node search directly.
#pragma once

#include <csetjmp>
#include <memory>

#include "board/board.h"
#include "platform/clock.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/thread.h"
#include "search/tt.h"

// The limits of a silent search of one line to `depth`, starting now.
inline SearchLimits silentDepthLimits(int depth) {
    SearchLimits limits{};
    limits.startTime = static_cast<double>(tickCount());
    limits.hasDepthLimit = 1;
    limits.depthLimit = depth;
    limits.multiPV = 1;
    limits.silent = 1;
    return limits;
}

struct TestSearch {
    std::unique_ptr<SearchThread> thread{new SearchThread()};
    SearchLimits limits{};
    SearchInfo info{};
    EngineSettings settings{};

    // With the settings' defaults, the hand-written evaluation; `useNet` chooses the network.
    explicit TestSearch(bool useNet = false) {
        static const bool tablesReady = initTT(16);
        (void)tablesReady;
        clearTT();
        prepareThreadStacks(*thread);
        settings.useNNUE = useNet;
        thread->limits = &limits;
        thread->settings = &settings;
        thread->values = &searchValuesInForce(settings);
        thread->info = &info;
        thread->threadCount = 1;
        thread->pool = thread.get();
        limits.multiPV = 1;
        info.startTime = static_cast<double>(tickCount());
    }

    bool setPosition(const char* fen) { return boardFromFEN(thread->board, fen, 0); }

    // One root search at a fixed depth with the full window; VALUE_NONE if it was abandoned.
    int searchDepth(int depth) {
        SearchThread* t = thread.get();
        t->depth = depth;
        t->seldepth = 0;
        if (setjmp(t->abortJump)) return VALUE_NONE;
        return search(t, &t->pv, -MATE, MATE, depth, 0);
    }
};
