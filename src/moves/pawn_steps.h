// Pawn steps as whole-set shifts, seen from the mover, shared by the generators and the counter.
#pragma once

#include "board/bitboard.h"

constexpr Bitboard PROMOTION_RANKS = 0xFF000000000000FFull;
constexpr Bitboard NOT_FILE_H = 0x7F7F7F7F7F7F7F7Full;  // landing squares of +7 and -9
constexpr Bitboard NOT_FILE_A = 0xFEFEFEFEFEFEFEFEull;  // landing squares of +9 and -7

// Forward is +8 for white and -8 for black.
struct PawnSteps {
    int forward, left, right;  // left: +7 / -9, right: +9 / -7 (the generation order)
};

constexpr PawnSteps PAWN_STEPS[2] = {{8, 7, 9}, {-8, -7, -9}};

// The rank a single push from the pawns' starting rank lands on.
inline Bitboard doublePushRank(int us) { return us == WHITE ? Ranks[2] : Ranks[5]; }

inline Bitboard shiftBy(Bitboard b, int step) { return step > 0 ? b << step : b >> -step; }

// +7 and -9 land on files a..g, +9 and -7 on files b..h.
inline Bitboard shiftDiagonal(Bitboard b, int step) {
    return shiftBy(b, step) & ((step == 7 || step == -9) ? NOT_FILE_H : NOT_FILE_A);
}
