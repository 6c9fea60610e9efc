// Iterative deepening with aspiration windows and MultiPV: the body of every search thread.
#pragma once

#include "search/thread.h"

// Searches the thread's board depth after depth until a stop rule, depth 127 or an abort; the
// main thread (index 0) prints the info lines and records each completed depth in thread->info.
int iterativeDeepening(SearchThread* thread);

// Hands the main thread's line just searched, its value seen in the window (alpha, beta), to the
// settings' output.
void reportLine(const SearchThread* thread, int value, int alpha, int beta);

// Hands line `line` of the last completed depth recorded in thread->info to the settings' output,
// as the first line, for the search of `root` (the thread's own board may be left anywhere by an
// abort).
void reportRecordedLine(const SearchThread* thread, const Board& root, int line);
