// The alpha-beta search and the quiescence search of one search thread.
#pragma once

#include <atomic>

#include "search/thread.h"

// The SyzygyProbeDepth option: the least depth at which the search probes the largest tables.
// Atomic, since the option may be set while search threads read it; they read it relaxed.
extern std::atomic<int> TB_PROBE_DEPTH;

int search(SearchThread* thread, PVLine* pv, int alpha, int beta, int depth, int height);
int qsearch(SearchThread* thread, PVLine* pv, int alpha, int beta, int height);
