// The steps the alpha-beta and the quiescence search share at every node: counting and the abort
// test, the draw rules, and the largest material gain one move could bring.
#pragma once

#include <algorithm>

#include "board/board.h"
#include "search/thread.h"

// Counts the node and leaves the whole iteration through thread->abortJump when the search must
// stop: at once on the abort flag, or by the node limit or the clock, read by every thread once
// per 1024 nodes after depth 1; a thread that finds such a limit passed raises the abort flag
// for all once the main thread has a move to report.
void countNodeAndTestAbort(SearchThread* thread);

// A counter (nodes, tbhits) summed over every thread of the pool, read relaxed.
uint64_t sumOverPool(const SearchThread* thread, const std::atomic<uint64_t> SearchThread::*counter);

// The value the rules of the game give the node at `height` before any search, or VALUE_NONE when
// play goes on: 0 for the fifty-move rule, a repetition (inside the line, or a third occurrence) or
// insufficient material; but a checkmate given by the move that completes the fifty moves still
// wins, so a side mated there gets the mated score. The board is left as it was.
int gameRuleValue(Board& board, int height);

// The largest static evaluation in size: below every mate and tablebase score, so that no
// position evaluates like one and the table's 16-bit field holds every evaluation.
constexpr int STATIC_EVAL_LIMIT = MATE_LIMIT - MAX_PLY - 1;

// The score of the thread's board, the node at `height`, by the evaluation its settings choose
// (useNNUE), as the search takes it, within STATIC_EVAL_LIMIT. Every static evaluation enters the alpha-beta and the quiescence search
// through here.
int staticEvaluation(SearchThread* thread, int height);

// A node's static evaluation: the evaluator's (raw, what the table keeps) and the one the search
// reads, corrected under the net's rules and otherwise the same.
struct NodeEval {
    int raw;
    int eval;
};

// The static evaluation of the node at `height`, the searched one written to its evalStack slot:
// the table's when it holds one (ttEval, else VALUE_NONE), derived from the parent's after a null
// move (by the hand-written rules), else staticEvaluation; always within STATIC_EVAL_LIMIT.
NodeEval nodeStaticEval(SearchThread* thread, int height, int ttEval);

// Exchange value of the opponent's most valuable piece, plus a promotion's worth when the side to
// move has a pawn on its seventh rank.
int bestCaptureGain(const Board& board);

// The line below a node whose alpha was raised: the move followed by the child's line.
inline void extendPV(PVLine* pv, Move move, const PVLine& child) {
    pv->moves[0] = move;
    std::copy(child.moves, child.moves + child.length, pv->moves + 1);
    pv->length = child.length + 1;
}
