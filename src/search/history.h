// The per-thread ordering memory: killers, counter moves, the quiet history tables and the
// capture history.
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

// The history readings of one quiet move at one height; 0 where the previous move does not
// count, and the four-ply reading 0 outside the net's rules.
struct HistoryReadings {
    int hist;
    int cmHist;
    int fuHist;
    int fpHist;
};

inline int historySum(const HistoryReadings& r) { return r.hist + r.cmHist + r.fuHist + r.fpHist; }

// Records the opponent's attacks for the move loop at `height`: under the net's rules they split
// the butterfly history, otherwise the map stays empty and the split never shows.
inline void recordThreatMap(SearchThread& thread, int height) {
    const Board& board = thread.board;
    thread.threatMaps[height] = thread.netRules ? squaresAttackedBy(board, board.sideToMove ^ 1) : 0;
}

HistoryReadings readHistories(const SearchThread& thread, int height, Move move, int moverType);

// The capture history entry of a noisy move (a capture, en passant or a promotion), for a
// thread that may be read-only.
template <typename Thread>
auto& captureHistoryEntry(Thread& thread, const Board& board, Move move) {
    int to = toSquare(move);
    int captured = kindOf(move) == MOVE_ENPASSANT ? PAWN : pieceType(board.pieceAt[to]);
    return thread.captureHistory[pieceType(board.pieceAt[fromSquare(move)])][to][captured];
}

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

// After any cut-off under the net's rules: rewards bestMove when it is noisy (then the last of
// noisiesTried) and punishes every other noisy move tried before it.
void updateCaptureHistory(SearchThread& thread, int depth, Move bestMove, const Move* noisiesTried, int count);
