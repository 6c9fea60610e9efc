// Material values and the piece-square table whose running sum the board keeps.
#pragma once

#include "board/score.h"

extern const PackedScore MaterialValue[6];
extern const PackedScore PawnPSQT32[32];
extern const PackedScore KnightPSQT32[32];
extern const PackedScore BishopPSQT32[32];
extern const PackedScore RookPSQT32[32];
extern const PackedScore QueenPSQT32[32];
extern const PackedScore KingPSQT32[32];

extern PackedScore PSQT[32][64];

constexpr int Mirror[8] = {0, 1, 2, 3, 3, 2, 1, 0};

// Index into the half-board tables: relative rank seen from `colour`, files e..h folded onto d..a.
constexpr int halfBoardIndex(int colour, int sq) {
    int relativeRank = colour == 0 ? (sq >> 3) : 7 - (sq >> 3);
    return 4 * relativeRank + Mirror[sq & 7];
}

void buildPieceSquareTable();
