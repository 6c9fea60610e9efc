#include "search/node_steps.h"

#include "eval/evaluate.h"
#include "moves/see.h"
#include "platform/clock.h"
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
    const SearchLimits& limits = *thread->limits;
    if (limits.nodeLimit && sumOverPool(thread, &SearchThread::nodes) >= limits.nodeLimit) std::longjmp(thread->abortJump, 1);
    if ((limits.useTimeManager || limits.hasMoveTime) &&
        static_cast<double>(tickCount()) - thread->info->startTime >= thread->info->hardTime &&
        !IS_PONDERING.load(std::memory_order_relaxed))
        std::longjmp(thread->abortJump, 1);
}

bool positionIsDrawn(const Board& board, int height) {
    return board.fiftyMoveCount > 99 || repetitionIsDrawn(board, height) || materialIsInsufficient(board);
}

int nodeStaticEval(SearchThread* thread, int height, int ttEval) {
    int eval = ttEval != VALUE_NONE                         ? ttEval
               : thread->moveStack[height - 1] == MOVE_NULL ? 40 - thread->evalStack[height - 1]
                                                            : evaluateBoard(thread->board, thread->pawnKingTable);
    thread->evalStack[height] = eval;
    return eval;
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
