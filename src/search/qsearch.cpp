// The quiescence search: stand pat or try the captures and promotions that win material.
#include <algorithm>

#include "search/move_selector.h"
#include "search/node_steps.h"
#include "search/search.h"
#include "search/tt.h"

int qsearch(SearchThread* thread, PVLine* pv, int alpha, int beta, int height) {
    Board& board = thread->board;
    PVLine childPV;

    // The line is cleared before the early returns, since a caller reuses one childPV for all its
    // moves and would otherwise copy a sibling's line.
    pv->length = 0;
    thread->seldepth = std::max(thread->seldepth, height);
    countNodeAndTestAbort(thread);

    // The rules come before the table probe: repetition and the fifty-move count depend on the
    // path, while the table is looked up by the position's key alone.
    if (int ruled = gameRuleValue(board, height); ruled != VALUE_NONE) return ruled;
    if (height >= MAX_PLY) return staticEvaluation(thread, height);

    int ttEval = VALUE_NONE;
    TTProbe entry;
    if (probeTTEntry(board.key, entry)) {
        int ttValue = valueFromTT(entry.value, height);
        if (entry.bound == BOUND_EXACT || (entry.bound == BOUND_LOWER && ttValue >= beta) ||
            (entry.bound == BOUND_UPPER && ttValue <= alpha))
            return ttValue;
        ttEval = entry.eval;
    }
    const int eval = nodeStaticEval(thread, height, ttEval).eval;

    int best = eval;
    alpha = std::max(alpha, eval);
    if (alpha >= beta) return eval;

    // No single capture can lift the score to alpha.
    int margin = alpha - eval - thread->values->value[QSEARCH_DELTA_MARGIN];
    // With alpha 500, eval 100 and a margin value of 150, the best capture must gain at least 250
    // for the search to go on.
    if (bestCaptureGain(board) < margin) return eval;

    MoveSelector selector;
    // When alpha equals eval, margin is just the negated tuning value, and the floor makes the
    // threshold 1.
    initNoisyMoveSelector(selector, thread, std::max(1, margin));
    for (Move move; (move = selectNextMove(selector, board, 1)) != MOVE_NONE;) {
        if (!apply(*thread, board, move, height)) continue;
        int value = -qsearch(thread, &childPV, -beta, -alpha, height + 1);
        unapply(*thread, board, move, height);

        // best starts at eval, so a node where no capture does better returns the stand-pat score,
        // even when that lies below alpha.
        if (value > best) {
            best = value;
            if (value > alpha) {
                alpha = value;
                extendPV(pv, move, childPV);
            }
        }
        if (alpha >= beta) break;
    }
    return best;
}
