// Time management: the three time figures of one search and the stop rules between depths.
#pragma once

#include <atomic>

#include "search/thread.h"

// The safety margin kept back from the clock (milliseconds), set by the MoveOverhead option.
// Atomic, since the option may be set while a search starts and reads it.
extern std::atomic<int> MoveOverhead;

// Milliseconds since the search's go command arrived, on the engine's tick clock.
double elapsedMilliseconds(const SearchInfo& info);

// Sets info.startTime and the ideal, cap and hard times from the limits; run before any search
// thread starts.
void initTimeBudget(SearchInfo& info, const SearchLimits& limits);

// The main thread's test after each completed depth (info.depth): stretches the ideal time when
// the score drops or rises or the best move changes, then tells whether to stop.
bool checkStopAfterDepth(SearchThread* thread);
