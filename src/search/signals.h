// Process-wide flags that every search thread reads.
#pragma once

#include <atomic>

// Non-zero makes every search thread abandon its search at its next node.
extern std::atomic<int> ABORT_SIGNAL;
// Set while the engine ponders: the search then does not stop by its own limits.
extern std::atomic<int> IS_PONDERING;
