#include "eval/eval_tables.h"

#define S(mg, eg) packScore((mg), (eg))

const PackedScore PawnIsolation = S(-7, -11);
const PackedScore PawnStacked[2] = {S(-9, -14), S(-9, -9)};
const PackedScore PawnBackwards[2] = {S(7, 0), S(-7, -19)};

const PackedScore PawnCandidatePasser[2][8] = {
    {S(0, 0), S(-27, -10), S(-11, 9), S(-15, 28), S(-1, 60), S(44, 66), S(0, 0), S(0, 0)},
    {S(0, 0), S(-14, 17), S(-5, 20), S(4, 43), S(17, 82), S(32, 54), S(0, 0), S(0, 0)},
};

const PackedScore PawnConnected32[32] = {
    S(0, 0),     S(0, 0),     S(0, 0),     S(0, 0),      //
    S(-2, -8),   S(11, 1),    S(3, 1),     S(5, 16),     //
    S(14, -1),   S(29, -2),   S(21, 7),    S(24, 15),    //
    S(9, 0),     S(23, 4),    S(10, 11),   S(15, 20),    //
    S(13, 8),    S(22, 14),   S(27, 21),   S(32, 20),    //
    S(57, 25),   S(51, 48),   S(68, 54),   S(84, 58),    //
    S(112, 1),   S(204, 11),  S(228, 31),  S(240, 51),   //
    S(0, 0),     S(0, 0),     S(0, 0),     S(0, 0),      //
};

// [square in front is empty][square in front is not attacked][relative rank]
const PackedScore PassedPawn[2][2][8] = {
    {
        {S(0, 0), S(-38, 3), S(-55, 21), S(-82, 27), S(-6, 12), S(70, -5), S(157, 56), S(0, 0)},
        {S(0, 0), S(-29, 7), S(-51, 24), S(-73, 30), S(-13, 31), S(89, 32), S(182, 101), S(0, 0)},
    },
    {
        {S(0, 0), S(-24, 16), S(-50, 19), S(-73, 33), S(-3, 36), S(89, 40), S(263, 114), S(0, 0)},
        {S(0, 0), S(-29, 12), S(-45, 17), S(-67, 38), S(-1, 52), S(92, 117), S(161, 275), S(0, 0)},
    },
};

const PackedScore PassedFriendlyDistance[8] = {
    S(0, 0), S(0, 0), S(3, -4), S(7, -10), S(6, -14), S(-8, -13), S(-15, -9), S(0, 0),
};

const PackedScore PassedEnemyDistance[8] = {
    S(0, 0), S(3, 0), S(5, 2), S(9, 9), S(1, 21), S(7, 30), S(24, 28), S(0, 0),
};

const PackedScore PassedClearPath = S(-29, 37);

const PackedScore KnightMobility[9] = {
    S(-77, -104), S(-32, -100), S(-18, -43), S(-5, -18), S(6, -8), S(12, 9), S(21, 11), S(30, 11), S(42, -3),
};

const PackedScore BishopMobility[14] = {
    S(-65, -147), S(-30, -95), S(-11, -56), S(-1, -30), S(9, -18), S(17, -4), S(20, 6),
    S(21, 11),    S(20, 17),   S(24, 18),   S(23, 19),  S(42, 8),  S(42, 18), S(71, -14),
};

const PackedScore RookMobility[15] = {
    S(-148, -113), S(-52, -113), S(-15, -61), S(-7, -21), S(-7, -1), S(-8, 14),  S(-7, 24), S(-1, 27),
    S(6, 30),      S(10, 34),    S(13, 40),   S(18, 43),  S(19, 47), S(30, 39),  S(80, 4),
};

const PackedScore QueenMobility[28] = {
    S(-61, -263), S(-210, -387), S(-58, -201), S(-16, -192), S(-4, -139), S(0, -84),  S(5, -52),
    S(5, -23),    S(9, -16),     S(10, 6),     S(13, 13),    S(14, 28),   S(16, 24),  S(17, 33),
    S(15, 37),    S(12, 41),     S(11, 44),    S(3, 45),     S(4, 42),    S(-1, 37),  S(7, 16),
    S(22, -6),    S(27, -34),    S(30, -51),   S(12, -68),   S(24, -95),  S(-56, -39), S(-31, -61),
};

// [on file a or h][defended by an own pawn]
const PackedScore KnightOutpost[2][2] = {{S(7, -26), S(31, -4)}, {S(4, -26), S(15, -4)}};
const PackedScore BishopOutpost[2][2] = {{S(10, -12), S(40, 0)}, {S(5, -12), S(20, 0)}};

// [semi-open, open]
const PackedScore RookFile[2] = {S(15, 4), S(35, 3)};

const PackedScore KnightShielded = S(4, 19);
const PackedScore BishopShielded = S(3, 18);
const PackedScore BishopBothColours = S(22, 69);
const PackedScore BishopBlockedOwnPawns = S(-10, -15);
const PackedScore RookSeventhRank = S(-2, 26);

const int KingAttackerWeight[6] = {0, 16, 6, 10, 8, 0};

const PackedScore KingDefenders[12] = {
    S(-26, 0), S(-7, -3), S(1, 2),  S(8, 5),  S(17, 6),  S(27, 4),
    S(31, -2), S(13, 0),  S(12, 6), S(12, 6), S(12, 6),  S(12, 6),
};

const PackedScore KingPawnFileProximity[8] = {
    S(27, 19), S(15, 15), S(3, 10), S(-13, -12), S(-15, -40), S(-14, -56), S(-14, -65), S(-11, -70),
};

// ---------------------------------------------------------------------------------------------
// Tuning block: pawn shelter and pawn storm in front of the king.
//
// KingShelter[own file][file][distance]: distance from the king's rank to the nearest own pawn on
// that file at or ahead of the king (7: none). A pawn one or two ranks ahead shelters best; a file
// with no pawn at all, or with its pawn far up the board, leaves the king open. On the king's own
// file distance 0 cannot occur (the king stands there). In the endgame a close shelter matters
// little and an open central file even helps the king to become active.
//
// KingStorm[blocked][mirrored file][distance]: the nearest enemy pawn on that file at or ahead of
// the king. A storm pawn two or three ranks away opens lines; one directly in front of the king is
// stuck and shields it; far away it does little. A storm pawn jammed against our shelter pawn
// (blocked) cannot open the file and costs far less.
//
// The entries no rule fixes started from hand-set values following those ideas and were then tuned
// together with the piece-square tables by tools/tuner (morvane-tune) on the shared tuning set,
// inside their ranges; the fixed rows are untouched.
// ---------------------------------------------------------------------------------------------
const PackedScore KingShelter[2][8][8] = {
    {
        {S(-7, 69), S(0, 62), S(-7, 36), S(12, 52), S(75, 15), S(66, -73), S(-93, -73), S(-26, 43)},
        {S(77, 9), S(66, -13), S(49, -5), S(26, 3), S(-24, -5), S(-104, 4), S(-63, -73), S(3, 13)},
        {S(56, -9), S(12, -25), S(-38, 4), S(0, -23), S(-49, -33), S(92, -73), S(50, -71), S(-4, -24)},
        {S(-14, 26), S(11, -14), S(18, -22), S(16, -13), S(15, -33), S(17, -33), S(-42, -63), S(9, -23)},
        {S(-3, 9), S(3, -6), S(3, -11), S(-41, 1), S(8, -17), S(-90, 87), S(92, -1), S(15, -19)},
        {S(46, -18), S(22, -17), S(-21, 2), S(-12, -18), S(5, -24), S(17, -21), S(41, -30), S(-24, 1)},
        {S(41, 18), S(-6, 11), S(-33, 21), S(29, 6), S(-1, 24), S(37, -14), S(68, -57), S(-11, 29)},
        {S(-9, 11), S(3, 0), S(6, 4), S(0, 10), S(12, 6), S(42, 37), S(48, 28), S(-11, 25)},
    },
    {
        {S(0, 0), S(-34, 8), S(-10, 16), S(-151, 55), S(-228, 81), S(92, -8), S(92, 71), S(-8, 9)},
        {S(0, 0), S(41, -24), S(22, -15), S(-22, -37), S(-83, -12), S(82, -73), S(-70, 65), S(-52, -1)},
        {S(0, 0), S(12, 0), S(-62, 28), S(-34, 24), S(73, -71), S(53, -29), S(-76, 33), S(-28, 3)},
        {S(0, 0), S(3, 53), S(-65, 60), S(-30, 40), S(6, 84), S(-72, 87), S(62, 87), S(-12, 35)},
        {S(0, 0), S(7, 32), S(32, 10), S(32, 15), S(16, 53), S(-60, 87), S(-45, 86), S(8, 21)},
        {S(0, 0), S(20, -23), S(-20, -16), S(-49, -11), S(31, -70), S(-73, 3), S(80, 87), S(-7, -21)},
        {S(0, 0), S(22, -15), S(11, -13), S(-9, -7), S(-27, 9), S(-9, 15), S(-56, -49), S(-31, 11)},
        {S(0, 0), S(12, -38), S(19, -27), S(-18, -4), S(-17, 18), S(-5, 20), S(-228, -55), S(-22, 1)},
    },
};

const PackedScore KingStorm[2][4][8] = {
    {
        {S(-4, 28), S(117, -8), S(-25, 26), S(-19, 8), S(-14, 2), S(-8, -4), S(-17, 5), S(-22, -2)},
        {S(-28, 40), S(71, 10), S(18, -3), S(6, -3), S(-5, -1), S(3, -13), S(-7, -1), S(-7, 11)},
        {S(27, -6), S(19, 7), S(29, -21), S(-19, -8), S(-11, -15), S(2, -22), S(10, -21), S(4, -10)},
        {S(-2, 25), S(16, 21), S(-17, 9), S(-14, 2), S(-13, 2), S(7, -11), S(1, -8), S(-13, 2)},
    },
    {
        {S(0, 0), S(-15, -16), S(-17, -1), S(18, -17), S(9, -7), S(3, -18), S(-3, -1), S(17, 29)},
        {S(0, 0), S(-11, -12), S(-18, 6), S(29, -11), S(-19, 10), S(64, -49), S(14, 49), S(-28, -19)},
        {S(0, 0), S(35, 27), S(-1, -49), S(44, -49), S(-5, -21), S(8, -32), S(48, -45), S(-28, 49)},
        {S(0, 0), S(0, 15), S(-7, -27), S(4, -14), S(-10, -6), S(5, -36), S(52, 24), S(13, 32)},
    },
};
// ---------------------------------------------------------------------------------------------

const PackedScore ThreatOnWeakPawn = S(-13, -26);
const PackedScore ThreatPawnOnMinor = S(-51, -53);
const PackedScore ThreatMinorOnMinor = S(-26, -36);
const PackedScore ThreatMajorOnWeakMinor = S(-23, -44);
const PackedScore ThreatLesserOnRook = S(-49, -19);
const PackedScore ThreatOnQueen = S(-39, -29);
const PackedScore ThreatOnOverloaded = S(-8, -13);
const PackedScore ThreatSafePawnPush = S(15, 21);
