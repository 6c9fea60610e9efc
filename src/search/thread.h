// The per-thread search record and the search's make/unmake on it.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/pawn_king_table.h"
#include "moves/makemove.h"
#include "moves/move.h"

constexpr int MAX_PLY = 128;
constexpr int STACK_SLOTS = MAX_PLY + 4;
constexpr int STACK_OFFSET = 4;  // heights -4..-1 can be read at the root without tests

struct SearchThread {
    Board board;
    // The three stacks point at slot STACK_OFFSET of their arrays.
    int evalSlots[STACK_SLOTS];
    Move moveSlots[STACK_SLOTS];
    int pieceSlots[STACK_SLOTS];
    int* evalStack;
    Move* moveStack;
    int* pieceStack;
    UndoRecord undoStack[STACK_SLOTS];
    PawnKingTable pawnKingTable;
};

// Makes `move` for the search; returns 0 (with the board restored) when it leaves the mover's king
// attacked. The null move always succeeds.
inline int apply(SearchThread& thread, Board& board, Move move, int height) {
    thread.moveStack[height] = move;
    if (move == MOVE_NULL) {
        makeNullMove(board, thread.undoStack[height]);
        return 1;
    }
    thread.pieceStack[height] = pieceType(board.pieceAt[fromSquare(move)]);
    applyMove(board, move, thread.undoStack[height]);
    if (moveWasLegal(board)) return 1;
    revertMove(board, move, thread.undoStack[height]);
    return 0;
}

inline void unapply(SearchThread& thread, Board& board, Move move, int height) {
    if (move == MOVE_NULL) unmakeNullMove(board, thread.undoStack[height]);
    else revertMove(board, move, thread.undoStack[height]);
}

// Points the stacks at their base slots and zeroes them.
void prepareThreadStacks(SearchThread& thread);
