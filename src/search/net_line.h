// The network's accumulators along a search line: the root's computed in full, every other one
// from the ply below and the move between them, only when the search first needs it.
#pragma once

#include "eval/nnue/accumulator.h"
#include "moves/move.h"
#include "search/thread.h"

// The pieces a move of `mover` adds and removes: the moved piece's type and the captured piece
// (EMPTY for none) are those the make step recorded. The null move changes nothing.
NetChange netChangeOf(Move move, int mover, int movedType, int captured);

// Computes the root's accumulator from the thread's board: the one full computation of a search.
void startNetLine(SearchThread& thread);

// The accumulator of the node at `height` (the thread's board), brought up to date from the
// nearest computed ply below through the line's moves.
const NetAccumulator& lineAccumulator(SearchThread& thread, int height);
