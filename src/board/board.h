// The position record: a plain value without pointers, copied into every search thread.
#pragma once

#include <cstdint>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/piece.h"
#include "board/score.h"

constexpr int KEY_HISTORY_SIZE = 512;
// The largest halfmove and fullmove counter a FEN sets up: far past any game that can be played,
// far below where counting on from it could overflow. Larger values mean nothing more to the
// fifty-move rule, the repetition walk or the tablebases.
constexpr int FEN_COUNTER_LIMIT = 1000000;

struct Board {
    uint8_t pieceAt[64];
    Bitboard byType[8];    // slot 6 is the scratch slot of EMPTY, slot 7 is unused
    Bitboard byColour[3];  // slot 2 is the scratch slot of EMPTY
    // key .. castlingRooks are saved and restored as one block by make/unmake.
    uint64_t key;
    uint64_t pawnKingKey;
    Bitboard checkers;
    Bitboard castlingRooks;
    Bitboard castlingMasks[64];
    int32_t sideToMove;
    int32_t enPassant;
    int32_t fiftyMoveCount;
    int32_t fullMoveNumber;
    PackedScore psqtScore;
    int32_t historyLength;
    int32_t isChess960;
    uint64_t keyHistory[KEY_HISTORY_SIZE];
};

extern const char* const START_FEN;

// Sets up `board` from FEN text. Returns false, leaving `board` untouched, when the text is not a
// position the engine can hold (broken structure, wrong kings, the side not to move in check,
// pawns on a back rank, more pieces than the move lists allow).
bool boardFromFEN(Board& board, const char* fen, int chess960);

// Writes the FEN of the position into `out` (at least 128 bytes).
void boardToFEN(const Board& board, char* out);
void printBoard(const Board& board);

inline Bitboard occupiedSquares(const Board& b) { return b.byColour[WHITE] | b.byColour[BLACK]; }
inline Bitboard piecesOf(const Board& b, int colour, int type) { return b.byColour[colour] & b.byType[type]; }
inline int kingSquare(const Board& b, int colour) { return lsb(piecesOf(b, colour, KING)); }

// The pieces of colour `by` that attack `sq` with the given occupancy.
inline Bitboard attackersOf(const Board& b, int sq, int by, Bitboard occupied) {
    Bitboard diagonal = b.byType[BISHOP] | b.byType[QUEEN];
    Bitboard straight = b.byType[ROOK] | b.byType[QUEEN];
    return b.byColour[by] & ((PawnAttacks[1 - by][sq] & b.byType[PAWN]) |
                             (KnightAttacks[sq] & b.byType[KNIGHT]) |
                             (bishopAttacks(sq, occupied) & diagonal) |
                             (rookAttacks(sq, occupied) & straight) |
                             (KingAttacks[sq] & b.byType[KING]));
}

// Every square a piece of colour `by` attacks (pawns by their captures), through the board's
// occupancy: one pass over that side's pieces.
Bitboard squaresAttackedBy(const Board& b, int by);
