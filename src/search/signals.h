// Process-wide flags that every search thread reads, and the wait for a change of them.
#pragma once

#include <atomic>

// Non-zero makes every search thread abandon its search at its next node.
extern std::atomic<int> ABORT_SIGNAL;
// Set while the engine ponders: the search then does not stop by its own limits.
extern std::atomic<int> IS_PONDERING;

// Sleeps until released(argument) holds. The test is made again after every announceSignalChange,
// so it may read only flags whose writers announce their change.
void waitForSignals(bool (*released)(const void* argument), const void* argument);

// Wakes every waitForSignals to make its test again; called after writing a flag such a test reads.
void announceSignalChange();
