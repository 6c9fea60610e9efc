// Time management: the three time figures of one search and the stop rules between depths.
#pragma once

#include "search/thread.h"

// Milliseconds since the search's go command arrived, on the engine's tick clock.
double elapsedMilliseconds(const SearchInfo& info);

// Sets info.startTime and the ideal, cap and hard times from the limits, keeping the settings'
// MoveOverhead back from the clock; run before any search thread starts.
void initTimeBudget(SearchInfo& info, const SearchLimits& limits, const EngineSettings& settings);

// The main thread's test after each completed depth (info.depth): stretches the ideal time when
// the score drops or rises or the best move changes, then tells whether to stop.
bool checkStopAfterDepth(SearchThread* thread);
