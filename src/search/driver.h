// The search driver: one search over the thread pool, from a position to a best move.
#pragma once

#include "search/settings.h"
#include "search/thread.h"

// Prepares the two flags for a new search: no abort, and pondering as the search asks. The caller
// sets them before anything that could deliver "stop" or "ponderhit" for this search can run.
void beginSearchSignals(int pondering);

// Searches `board` under `limits` with the option values of `settings`, which it reports to, with
// every thread of the pool (thread 0 on the calling thread), and returns the move to play and the
// expected reply (MOVE_NONE when there is none). A position without legal moves gives MOVE_NONE
// after reporting it finished (mated or stalemated); a search stopped before depth 1 completes
// gives the first legal move (the first listed one when limits.rootMoveCount restricts the root,
// the tables' best at a tablebase position). A tablebase position is answered from the tables at
// once in a game (a clock and one line); any other search of it ranks its lines by the tables.
// The strength limit searches on the main thread alone. When `value` is
// given it receives the score of the last completed depth (VALUE_NONE when the tablebases chose
// the move or no depth completed).
void getBestMove(SearchThread* pool, const Board& board, const SearchLimits& limits, const EngineSettings& settings,
                 Move* best, Move* ponder, int* value = nullptr);
