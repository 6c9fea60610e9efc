#include "search/node_steps.h"

#include "eval/evaluate.h"
#include "moves/movegen.h"
#include "moves/see.h"
#include "platform/clock.h"
#include "search/correction.h"
#include "search/net_line.h"
#include "search/settings.h"
#include "search/signals.h"

namespace {

bool repetitionIsDrawn(const Board& board, int height) {
    int end = board.historyLength - board.fiftyMoveCount;
    if (end < 0) end = 0;
    bool seenBefore = false;
    for (int i = board.historyLength - 2; i >= end; i -= 2) {
        if (board.keyHistory[i] != board.key) continue;
        // Inside the current line one repetition suffices; before the root it takes a third.
        if (i > board.historyLength - height || seenBefore) return true;
        seenBefore = true;
    }
    return false;
}

bool materialIsInsufficient(const Board& board) {
    if (board.byType[PAWN] | board.byType[ROOK] | board.byType[QUEEN]) return false;
    Bitboard kings = board.byType[KING];
    if (board.byColour[WHITE] != (kings & board.byColour[WHITE]) &&
        board.byColour[BLACK] != (kings & board.byColour[BLACK]))
        return false;
    Bitboard minors = board.byType[KNIGHT] | board.byType[BISHOP];
    return !moreThanOne(minors) || (board.byType[BISHOP] == 0 && popcount(board.byType[KNIGHT]) <= 2);
}

// In check with no legal move. Generating the moves makes and takes back each, restoring the board.
bool sideToMoveIsMated(Board& board) {
    if (!board.checkers) return false;
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    return count == 0;
}

int boundedEval(int value) { return std::clamp(value, -STATIC_EVAL_LIMIT, STATIC_EVAL_LIMIT); }

// The node limit over the pool, or the hard time when the search keeps a clock and does not ponder.
bool hardLimitReached(const SearchThread* thread) {
    const SearchLimits& limits = *thread->limits;
    if (limits.nodeLimit && sumOverPool(thread, &SearchThread::nodes) >= limits.nodeLimit) return true;
    return (limits.useTimeManager || limits.hasMoveTime) &&
           static_cast<double>(tickCount()) - thread->info->startTime >= thread->info->hardTime &&
           !IS_PONDERING.load(std::memory_order_relaxed);
}

}  // namespace

uint64_t sumOverPool(const SearchThread* thread, const std::atomic<uint64_t> SearchThread::*counter) {
    uint64_t total = 0;
    for (int i = 0; i < thread->threadCount; i++)
        total += (thread->pool[i].*counter).load(std::memory_order_relaxed);
    return total;
}

void countNodeAndTestAbort(SearchThread* thread) {
    // Only this thread writes its counter; others read it relaxed.
    uint64_t nodes = thread->nodes.load(std::memory_order_relaxed) + 1;
    thread->nodes.store(nodes, std::memory_order_relaxed);

    if (ABORT_SIGNAL.load(std::memory_order_relaxed)) std::longjmp(thread->abortJump, 1);

    if (thread->depth <= 1 || (nodes & 1023) != 1023) return;
    if (hardLimitReached(thread)) {
        // Once the main thread has a move to report, the first thread past the limit ends the
        // search of all: a thread that waits for a processor stops at its next node instead of
        // searching on to its own next test.
        if (thread->info->hasMove.load(std::memory_order_relaxed)) ABORT_SIGNAL.store(1);
        std::longjmp(thread->abortJump, 1);
    }
}

int gameRuleValue(Board& board, int height) {
    if (board.fiftyMoveCount > 99) return sideToMoveIsMated(board) ? -MATE + height : 0;
    return repetitionIsDrawn(board, height) || materialIsInsufficient(board) ? 0 : VALUE_NONE;
}

int staticEvaluation(SearchThread* thread, int height) {
    const Board& board = thread->board;
    return boundedEval(thread->settings->useNNUE ? evaluateAccumulator(lineAccumulator(*thread, height), board)
                                : evaluateBoard(board, thread->pawnKingTable));
}

NodeEval nodeStaticEval(SearchThread* thread, int height, int ttEval) {
    if (thread->netRules) {
        int raw = ttEval != VALUE_NONE ? ttEval : staticEvaluation(thread, height);
        int eval = correctedEval(*thread, height, raw);
        thread->evalStack[height] = eval;
        return {raw, eval};
    }
    // The table holds only bounded evaluations; the one derived after a null move is bounded again.
    int eval = ttEval != VALUE_NONE                         ? ttEval
               : thread->moveStack[height - 1] == MOVE_NULL ? boundedEval(40 - thread->evalStack[height - 1])
                                                            : staticEvaluation(thread, height);
    thread->evalStack[height] = eval;
    return {eval, eval};
}

int bestCaptureGain(const Board& board) {
    const Bitboard theirs = board.byColour[board.sideToMove ^ 1];
    int victim = (theirs & board.byType[QUEEN])    ? QUEEN
                 : (theirs & board.byType[ROOK])   ? ROOK
                 : (theirs & board.byType[BISHOP]) ? BISHOP
                 : (theirs & board.byType[KNIGHT]) ? KNIGHT
                                                    : PAWN;
    Bitboard seventh = board.sideToMove == WHITE ? Ranks[6] : Ranks[1];
    bool promotes = piecesOf(board, board.sideToMove, PAWN) & seventh;
    return SEEPieceValues[victim] + (promotes ? 1200 : 0);
}
