// Pawn-structure and king-zone masks of the evaluation, filled once at start-up.
#pragma once

#include "board/bitboard.h"

// [WHITE][r]: ranks r..7; [BLACK][r]: ranks 0..r. The rank itself is always included.
extern Bitboard ForwardRanksMasks[2][8];
// The square itself and every square in front of it on its file, seen from the colour.
extern Bitboard ForwardFileMasks[2][64];
// The files next to f, never f itself.
extern Bitboard AdjacentFilesMasks[8];
// Own and adjacent files, strictly ahead of the square: a pawn is passed when no enemy pawn is here.
extern Bitboard PassedPawnMasks[2][64];
// Adjacent files strictly ahead: the squares from which an enemy pawn could one day attack.
extern Bitboard OutpostSquareMasks[2][64];
// Ranks 4 to 6 counted from the colour's side.
extern Bitboard OutpostRanksMasks[2];
// Possible supporters (diagonally behind) and phalanx partners (beside); empty on ranks 1 and 8.
extern Bitboard PawnConnectedMasks[2][64];
// The zone around a king: three files, one rank behind to two ranks ahead, widened at the edges.
extern Bitboard KingAreaMasks[2][64];
// [f][m]: distance from file f to the nearest file in the 8-bit file set m; 0 when m is empty.
extern int KingPawnFileDistance[8][256];

void initKingPawnFileDistance();
// KingAreaMasks and the pawn masks, after the attack tables.
void initEvalMasks();
