// The steps the alpha-beta and the quiescence search share at every node: counting and the abort
// test, the draw rules, and the largest material gain one move could bring.
#pragma once

#include <algorithm>

#include "board/board.h"
#include "search/thread.h"

// Counts the node and leaves the whole iteration through thread->abortJump when the search must
// stop: at once on the abort flag, or by the node limit or the clock, read once per 1024 nodes
// after depth 1.
void countNodeAndTestAbort(SearchThread* thread);

// A counter (nodes, tbhits) summed over every thread of the pool, read relaxed.
uint64_t sumOverPool(const SearchThread* thread, const std::atomic<uint64_t> SearchThread::*counter);

// Fifty-move rule, repetition (inside the line, or a third occurrence) and insufficient material.
bool positionIsDrawn(const Board& board, int height);

// The static evaluation of the node at `height`, written to its evalStack slot: the table's when
// it holds one (ttEval, else VALUE_NONE), derived from the parent's after a null move, else computed.
int nodeStaticEval(SearchThread* thread, int height, int ttEval);

// Exchange value of the opponent's most valuable piece, plus a promotion's worth when the side to
// move has a pawn on its seventh rank.
int bestCaptureGain(const Board& board);

// The line below a node whose alpha was raised: the move followed by the child's line.
inline void extendPV(PVLine* pv, Move move, const PVLine& child) {
    pv->moves[0] = move;
    std::copy(child.moves, child.moves + child.length, pv->moves + 1);
    pv->length = child.length + 1;
}
