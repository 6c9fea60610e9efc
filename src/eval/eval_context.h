// The scratch record of one evaluation and the shared helpers of the term groups.
#pragma once

#include "board/bitboard.h"
#include "board/board.h"
#include "board/score.h"
#include "eval/pawn_king_table.h"

constexpr Bitboard LightSquares = 0x55AA55AA55AA55AAull;
constexpr Bitboard DarkSquares = ~LightSquares;

// Lives on the stack for one call of evaluateBoard; index 0 is white, 1 black.
struct EvalContext {
    Bitboard pawnAttackMap[2];
    Bitboard stuckPawns[2];
    int kingSq[2];
    Bitboard kingZone[2];
    Bitboard mobilityZone[2];
    Bitboard attackMap[2];
    Bitboard doubleAttackMap[2];
    Bitboard typeAttackMap[2][6];
    Bitboard diagonalBlockers[2];
    Bitboard straightBlockers[2];
    int kingZoneHits[2];
    int kingZoneAttackers[2];
    int kingZoneWeight[2];
    Bitboard passers;
    const PawnKingEntry* pawnKingHit;
    PackedScore pawnKingScore[2];
};

// Fills the attack maps of pawns and kings, the zones and blockers, and probes the pawn-king table.
void initEvalContext(EvalContext& ctx, const Board& board, PawnKingTable& table);

// Every square one step forward from the colour's point of view (bits leaving the board drop).
inline Bitboard pushedForward(Bitboard b, int colour) { return colour == WHITE ? b << 8 : b >> 8; }
// Every square one step backward from the colour's point of view.
inline Bitboard pushedBackward(Bitboard b, int colour) { return colour == WHITE ? b >> 8 : b << 8; }

// The squares attacked by pawns of `colour` standing on `pawns`.
inline Bitboard pawnAttackSpan(Bitboard pawns, int colour) {
    return colour == WHITE ? ((pawns << 7) & 0x7F7F7F7F7F7F7F7Full) | ((pawns << 9) & 0xFEFEFEFEFEFEFEFEull)
                           : ((pawns >> 7) & 0xFEFEFEFEFEFEFEFEull) | ((pawns >> 9) & 0x7F7F7F7F7F7F7F7Full);
}

inline int relativeRank(int colour, int sq) { return colour == WHITE ? rankOf(sq) : 7 - rankOf(sq); }
inline int forwardStep(int colour) { return colour == WHITE ? 8 : -8; }
