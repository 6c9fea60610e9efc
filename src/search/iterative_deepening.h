// Iterative deepening with aspiration windows and MultiPV: the body of every search thread.
#pragma once

#include "search/thread.h"

// Searches the thread's board depth after depth until a stop rule, depth 127 or an abort; the
// main thread (index 0) prints the info lines and records each completed depth in thread->info.
int iterativeDeepening(SearchThread* thread);

// The score part of an info line for `value` seen in the window (alpha, beta): "cp 35",
// "mate 2", "mate -1", each followed by " lowerbound ", " upperbound " or " ".
void formatScore(int value, int alpha, int beta, char* out);

// Prints the main thread's info line for the line just searched.
void printInfoLine(const SearchThread* thread, int value, int alpha, int beta);
