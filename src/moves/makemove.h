// Making and taking back moves, with every key and score kept incrementally.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "moves/move.h"

struct UndoRecord {
    // The same four fields, in the same order, as Board's run from key to castlingRooks.
    uint64_t key;
    uint64_t pawnKingKey;
    uint64_t checkers;
    uint64_t castlingRooks;
    int32_t enPassant;
    int32_t fiftyMoveCount;
    int32_t psqtScore;
    int32_t capturedPiece;
};

// Where the king and the rook of a castling move land: the g and f files on the king's side, the c
// and d files on the queen's side, in both chess variants.
struct CastleSquares {
    int kingTo, rookTo;
};

constexpr CastleSquares castleSquares(int kingFrom, int rookFrom) {
    int base = kingFrom & 56;
    return kingFrom < rookFrom ? CastleSquares{base + 6, base + 5} : CastleSquares{base + 2, base + 3};
}

void applyMove(Board& board, Move move, UndoRecord& undo);
void revertMove(Board& board, Move move, const UndoRecord& undo);
void makeNullMove(Board& board, UndoRecord& undo);
void unmakeNullMove(Board& board, const UndoRecord& undo);

// True when the side that just moved did not leave its king attacked.
bool moveWasLegal(const Board& board);

// The same test, made cheaper with what the make knew: out of check and without a king move,
// only a slider can have been uncovered against the king.
bool moveWasLegal(const Board& board, const UndoRecord& undo, Move move);
