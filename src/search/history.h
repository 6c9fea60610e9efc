// The per-thread ordering memory: killers, counter moves and the three history tables.
#pragma once

#include "board/board.h"
#include "moves/move.h"
#include "search/thread.h"

// Quiet: to an empty square or a castle, and neither en passant nor a promotion.
inline bool moveIsQuiet(const Board& board, Move move) {
    int kind = kindOf(move);
    return (board.pieceAt[toSquare(move)] == EMPTY || kind == MOVE_CASTLE) && kind != MOVE_ENPASSANT &&
           kind != MOVE_PROMOTION;
}

// A move on the stack counts as a previous move unless it is missing or the null move.
inline bool previousMoveCounts(Move move) { return move != MOVE_NONE && move != MOVE_NULL; }

// The three history readings of one quiet move at one height; 0 where the previous move does
// not count.
struct HistoryReadings {
    int hist;
    int cmHist;
    int fuHist;
};

inline int historySum(const HistoryReadings& r) { return r.hist + r.cmHist + r.fuHist; }

HistoryReadings readHistories(const SearchThread& thread, int height, Move move, int moverType);

// The counter-move slot that answers the move made at height - 1 (which must count).
inline Move& counterMoveSlot(SearchThread& thread, int height) {
    Move previous = thread.moveStack[height - 1];
    int mover = thread.board.sideToMove ^ 1;
    return thread.counterMoves[mover][thread.pieceStack[height - 1]][toSquare(previous)];
}

// After a quiet cut-off: rewards bestMove (the last of quietsTried), punishes the other quiet
// moves tried, and records bestMove as killer and counter move.
void updateHistories(SearchThread& thread, int height, int depth, Move bestMove, const Move* quietsTried,
                     int count);
