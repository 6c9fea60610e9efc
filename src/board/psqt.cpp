#include "board/psqt.h"

#include "board/piece.h"

#define S(mg, eg) packScore((mg), (eg))

const PackedScore MaterialValue[6] = {
    S(105, 118), S(450, 405), S(473, 423), S(669, 695), S(1295, 1380), S(0, 0),
};

// ---- Tuning data: half-board piece-square tables --------------------------------------------
// One row per relative rank (first row = own back rank), files a..d (e..h mirror them).
// Hand-set values: smooth, centralising, king shelter in the middlegame and king activity in the
// endgame, around the rows that are fixed.

const PackedScore PawnPSQT32[32] = {
    S(  0,   0), S(  0,   0), S(  0,   0), S(  0,   0),
    S(-18,   6), S( -6,   2), S(-12,   4), S(-10,  -2),
    S(-16,   2), S(-10,   0), S( -4,  -4), S(  2,  -8),
    S(-12,  10), S( -4,   6), S(  4,  -2), S( 14,  -8),
    S( -6,  20), S(  0,  16), S(  6,   8), S( 20,  -2),
    S( -4,  32), S(  1,  30), S( 10,  19), S( 38,  -8),
    S(-17, -40), S(-65,  -9), S(  3, -23), S( 40, -37),
    S(  0,   0), S(  0,   0), S(  0,   0), S(  0,   0),
};

const PackedScore KnightPSQT32[32] = {
    S( -50, -26), S( -8, -40), S( -16, -29), S( -1, -19),
    S( -12, -24), S(-18, -10), S(   0,  -8), S(  6,   4),
    S(  -6, -16), S(  8,  -2), S(  12,   6), S( 18,  16),
    S(   4,  -2), S( 20,   8), S(  22,  20), S( 24,  28),
    S(  24,  17), S( 26,  11), S(  39,  26), S( 30,  39),
    S(  -4,   4), S( 32,   6), S(  43,  22), S( 38,  28),
    S( -40, -12), S(-20,  -4), S(  20,   0), S( 10,  10),
    S(-168, -17), S(-81,  -2), S(-110,  19), S(-30,   1),
};

const PackedScore BishopPSQT32[32] = {
    S(-10, -20), S(  8,  -8), S( -6, -10), S( -8,  -4),
    S( 10, -16), S( 12, -12), S( 16,  -6), S(  2,   0),
    S(  0,  -8), S( 16,  -2), S( 10,   4), S( 10,   8),
    S( -2,  -6), S(  6,   0), S(  8,  10), S( 20,  14),
    S(-10,  -2), S( 10,   6), S( 14,  12), S( 22,  18),
    S(-20,   0), S(  6,   4), S( 20,   8), S( 18,  10),
    S(-40, -10), S(-30,  -4), S(-12,   2), S(-16,   0),
    S(-91, -34), S(-50, -22), S(-60, -16), S(-40, -10),
};

const PackedScore RookPSQT32[32] = {
    S( -8, -10), S( -4,  -6), S(  4,  -4), S( 12,  -8),
    S(-40, -12), S(-10, -14), S( -4, -10), S( -2, -10),
    S(-30,  -8), S(-10,  -6), S( -8,  -6), S( -6,  -8),
    S(-24,   0), S(-12,   2), S( -8,   2), S( -6,   0),
    S(-16,   8), S( -6,  10), S(  0,  10), S(  4,   6),
    S( -8,  12), S( 10,  10), S( 14,  10), S( 18,   8),
    S(  2,  16), S(  8,  18), S( 24,  16), S( 30,  14),
    S( 10,  12), S( 14,  14), S( 20,  12), S( 28,  10),
};

const PackedScore QueenPSQT32[32] = {
    S(  4, -40), S( -6, -36), S(  0, -30), S(  8, -26),
    S( -4, -30), S(  6, -28), S( 12, -24), S(  8, -10),
    S( -2, -20), S(  8,  -8), S(  2,   4), S(  0,   6),
    S( -4,  -6), S( -4,  10), S( -4,  20), S( -6,  30),
    S(-12,   0), S(-10,  20), S( -8,  30), S(-10,  40),
    S(-16,  -4), S(-10,  18), S(  0,  30), S( -4,  42),
    S(-30, -10), S(-40,  10), S(-10,  24), S(-20,  36),
    S(-40, -20), S(-20,   0), S(-10,   8), S(-10,  16),
};

const PackedScore KingPSQT32[32] = {
    S( 41, -80), S( 41, -51), S(-11, -13), S(-26, -22),
    S( 36, -48), S( 20, -30), S(-14, -14), S(-40,  -8),
    S(-10, -36), S( -2, -18), S(-24,  -4), S(-40,   4),
    S(-20, -26), S(  0, -10), S(-10,   8), S(-30,  14),
    S(  0, -20), S( 30,  -2), S( 20,  14), S(  0,  20),
    S( 46, -22), S(120, -19), S( 94,   6), S( 38,   5),
    S( 20, -30), S( 60, -10), S( 50,   4), S( 30,   8),
    S( 10, -98), S( 40, -50), S( 30, -30), S( 10, -20),
};

// ---- End of tuning data ----------------------------------------------------------------------

#undef S

PackedScore PSQT[32][64];

void buildPieceSquareTable() {
    static const PackedScore* const halfTables[6] = {PawnPSQT32, KnightPSQT32, BishopPSQT32,
                                                     RookPSQT32, QueenPSQT32, KingPSQT32};
    for (int code = 0; code < 32; code++)
        for (int sq = 0; sq < 64; sq++) PSQT[code][sq] = 0;
    for (int type = PAWN; type <= KING; type++)
        for (int sq = 0; sq < 64; sq++) {
            PSQT[makePiece(type, 0)][sq] = MaterialValue[type] + halfTables[type][halfBoardIndex(0, sq)];
            PSQT[makePiece(type, 1)][sq] = -(MaterialValue[type] + halfTables[type][halfBoardIndex(1, sq)]);
        }
}
