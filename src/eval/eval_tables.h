// Tuning data of the evaluation: every packed term, table and weight the term groups read.
#pragma once

#include "board/score.h"

// Pawn structure and passed pawns.
extern const PackedScore PawnIsolation;
extern const PackedScore PawnStacked[2];
extern const PackedScore PawnBackwards[2];
extern const PackedScore PawnCandidatePasser[2][8];
extern const PackedScore PawnConnected32[32];
extern const PackedScore PassedPawn[2][2][8];
extern const PackedScore PassedFriendlyDistance[8];
// The rows for distances 0 and 7 are zero, so a distance at either end adds nothing.
extern const PackedScore PassedEnemyDistance[8];
extern const PackedScore PassedClearPath;

// Pieces.
extern const PackedScore KnightMobility[9];
// Entry n is for n squares; a bishop reaches at most 13 on an open board, hence 14 entries.
extern const PackedScore BishopMobility[14];
extern const PackedScore RookMobility[15];
extern const PackedScore QueenMobility[28];
extern const PackedScore KnightOutpost[2][2];
extern const PackedScore BishopOutpost[2][2];
extern const PackedScore RookFile[2];
extern const PackedScore KnightShielded;
extern const PackedScore BishopShielded;
extern const PackedScore BishopBothColours;
extern const PackedScore BishopBlockedOwnPawns;
extern const PackedScore RookSeventhRank;
extern const int KingAttackerWeight[6];

// King safety.
extern const PackedScore KingDefenders[12];
// Indexed by how many files the king stands from the nearest file holding a pawn of either colour.
extern const PackedScore KingPawnFileProximity[8];
extern const PackedScore KingShelter[2][8][8];
extern const PackedScore KingStorm[2][4][8];

// These weights add up to a danger count, not a score: kingDangerPenalty later squares it for the
// midgame and divides it for the endgame, so raising one weight costs more when the others are
// already high.
constexpr int KingSafetyZoneHits = 44;
constexpr int KingSafetyWeakZone = 38;
constexpr int KingSafetyZonePawns = -22;
// Large enough that a queenless attack must collect more than 276 from the other terms before any
// penalty appears.
constexpr int KingSafetyNoQueen = -276;
constexpr int KingSafetyQueenCheck = 95;
constexpr int KingSafetyRookCheck = 94;
constexpr int KingSafetyBishopCheck = 51;
constexpr int KingSafetyKnightCheck = 123;
constexpr int KingSafetyOffset = -18;

// Threats.
extern const PackedScore ThreatOnWeakPawn;
extern const PackedScore ThreatPawnOnMinor;
extern const PackedScore ThreatMinorOnMinor;
extern const PackedScore ThreatMajorOnWeakMinor;
extern const PackedScore ThreatLesserOnRook;
extern const PackedScore ThreatOnQueen;
extern const PackedScore ThreatOnOverloaded;
// The one positive threat term, earned by the pushing side; the others are charged to the owner of
// the attacked unit.
extern const PackedScore ThreatSafePawnPush;

// Complexity, scaling and tempo.
constexpr int ComplexityBothWings = 49;
constexpr int ComplexityPerPawn = 7;
constexpr int ComplexityNoPieces = 34;
constexpr int ComplexityBase = -110;

// Measured against ScaleFull, 64 is one half and 96 three quarters.
constexpr int ScaleOppositeBishops = 64;
constexpr int ScaleOppositeBishopsKnight = 106;
constexpr int ScaleOppositeBishopsRook = 96;
constexpr int ScaleFull = 128;
constexpr int ScaleDrawn = 0;

constexpr int TempoBonus = 20;
