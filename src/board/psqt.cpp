#include "board/psqt.h"

#include "board/piece.h"

#define S(mg, eg) packScore((mg), (eg))

const PackedScore MaterialValue[6] = {
    S(105, 118), S(450, 405), S(473, 423), S(669, 695), S(1295, 1380), S(0, 0),
};

// ---- Tuning data: half-board piece-square tables --------------------------------------------
// One row per relative rank (first row = own back rank), files a..d (e..h mirror them).
// The entries no rule fixes were tuned with tools/tuner (morvane-tune) on the quiet positions of
// the shared tuning set: quiescence-settled evaluations fitted by a logistic curve to labels that
// blend game result and engine score half and half, starting from hand-set values (smooth,
// centralising, shelter for the middlegame king, activity for the endgame king), in two
// linearised rounds, every value kept inside its range. The fixed rows are untouched.

const PackedScore PawnPSQT32[32] = {
    S(0, 0), S(0, 0), S(0, 0), S(0, 0),
    S(-31, 19), S(-28, 32), S(-23, 24), S(-22, 30),
    S(-40, 13), S(-44, 27), S(-28, 14), S(-31, 15),
    S(-20, 18), S(-26, 23), S(-18, 17), S(-10, 2),
    S(-11, 32), S(-7, 32), S(-23, 22), S(-5, 7),
    S(-4, 32), S(1, 30), S(10, 19), S(38, -8),
    S(-17, -40), S(-65, -9), S(3, -23), S(40, -37),
    S(0, 0), S(0, 0), S(0, 0), S(0, 0),
};

const PackedScore KnightPSQT32[32] = {
    S(-50, -26), S(-8, -40), S(-16, -29), S(-1, -19),
    S(-5, -37), S(-5, -16), S(9, -21), S(12, -16),
    S(1, -13), S(-16, 1), S(8, 0), S(17, 4),
    S(15, 23), S(26, 15), S(19, 17), S(22, 37),
    S(24, 17), S(26, 11), S(39, 26), S(30, 39),
    S(17, 21), S(-7, 8), S(34, 22), S(21, 36),
    S(-19, -3), S(3, -4), S(43, -16), S(40, -7),
    S(-168, -17), S(-81, -2), S(-110, 19), S(-30, 1),
};

const PackedScore BishopPSQT32[32] = {
    S(28, -7), S(8, -34), S(4, -1), S(-1, 7),
    S(0, -28), S(23, -22), S(30, -20), S(8, -8),
    S(24, -14), S(20, 4), S(14, 6), S(16, 6),
    S(8, 6), S(17, -5), S(15, 13), S(4, 12),
    S(-8, -3), S(7, 11), S(7, -6), S(1, 24),
    S(31, 3), S(25, 1), S(31, 9), S(-11, 17),
    S(-34, 15), S(-15, 13), S(-25, 18), S(-9, 10),
    S(-91, 24), S(-44, 8), S(-91, 24), S(-91, 20),
};

const PackedScore RookPSQT32[32] = {
    S(-26, -10), S(-22, -5), S(-14, -4), S(-11, -10),
    S(-32, -14), S(1, -19), S(-13, -12), S(1, -20),
    S(-35, 3), S(-11, -4), S(-20, 8), S(0, -4),
    S(-16, 0), S(-8, 9), S(-6, 9), S(6, -2),
    S(24, 1), S(-6, 24), S(1, 13), S(1, 17),
    S(-25, 22), S(8, 12), S(2, 8), S(31, 0),
    S(-30, 15), S(-16, 16), S(-23, 21), S(9, 13),
    S(5, 29), S(7, 27), S(4, 29), S(18, 29),
};

const PackedScore QueenPSQT32[32] = {
    S(27, -72), S(22, -72), S(-2, -72), S(6, -64),
    S(-2, -72), S(-1, -57), S(18, -72), S(24, -72),
    S(-3, -72), S(19, -43), S(9, -55), S(-5, -11),
    S(10, -68), S(-9, -20), S(3, -40), S(-6, 3),
    S(-31, -16), S(-4, -34), S(-21, -17), S(-19, 17),
    S(-5, -36), S(-33, -20), S(-49, -12), S(-20, -22),
    S(27, -43), S(-60, 11), S(-36, 0), S(-25, -20),
    S(28, -72), S(30, -72), S(30, -68), S(-33, -29),
};

const PackedScore KingPSQT32[32] = {
    S(41, -80), S(41, -51), S(-11, -13), S(-26, -22),
    S(46, -68), S(18, -27), S(-3, -14), S(11, -21),
    S(67, -80), S(90, -52), S(4, -9), S(24, -15),
    S(53, -61), S(115, -45), S(62, -11), S(42, -3),
    S(120, -58), S(103, -19), S(67, 17), S(19, 22),
    S(46, -22), S(120, -19), S(94, 6), S(38, 5),
    S(120, -76), S(93, 12), S(45, 16), S(14, 22),
    S(-50, -98), S(120, -10), S(120, 22), S(120, 22),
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
