// King safety (defenders, king danger, shelter and storm) and threats.
#pragma once

#include "board/board.h"
#include "board/masks.h"
#include "board/psqt.h"
#include "eval/eval_context.h"

// Distance from the king's rank to the nearest pawn of `pawns` on or ahead of it; 7 when none.
inline int nearestPawnDistance(Bitboard pawns, int colour, int kingRank) {
    if (!pawns) return 7;
    const int nearest = colour == WHITE ? lsb(pawns) : msb(pawns);
    const int distance = rankOf(nearest) - kingRank;
    return distance < 0 ? -distance : distance;
}

// Calls visit(ownFile, file, ourDist, blocked, mirroredFile, theirDist) for the shelter and storm
// entries of each file next to and on `colour`'s king file (the tuner reads the same entries).
template <typename Visit>
void visitKingShelterTerms(const Board& board, int colour, Visit&& visit) {
    const int us = colour, them = !colour;
    const int kingSq = kingSquare(board, us), kingFile = fileOf(kingSq), kingRank = rankOf(kingSq);
    const Bitboard ahead = ForwardRanksMasks[us][kingRank];
    const Bitboard myPawns = piecesOf(board, us, PAWN) & ahead, enemyPawns = piecesOf(board, them, PAWN) & ahead;
    const int firstFile = kingFile > 0 ? kingFile - 1 : 0, lastFile = kingFile < 7 ? kingFile + 1 : 7;
    for (int file = firstFile; file <= lastFile; file++) {
        const int ourDist = nearestPawnDistance(myPawns & Files[file], us, kingRank);
        const int theirDist = nearestPawnDistance(enemyPawns & Files[file], us, kingRank);
        // The storm pawn stands directly in front of our shelter pawn.
        const int blocked = ourDist != 7 && ourDist == theirDist - 1;
        visit(file == kingFile, file, ourDist, blocked, Mirror[file], theirDist);
    }
}

// The king-danger count against `colour`'s king, before the threshold; 0 when too few attackers.
int kingDanger(const EvalContext& ctx, const Board& board, int colour);
// The penalty for a danger count: nothing at or below zero, quadratic in the midgame above it.
PackedScore kingDangerPenalty(int danger);

// Defenders in the king zone and the king-danger penalty of `colour`'s king.
PackedScore evaluateKing(const EvalContext& ctx, const Board& board, int colour);
// Nearest pawn file, pawn shelter and pawn storm of `colour`'s king (pawn-king table miss only).
PackedScore evaluateKingShelter(const EvalContext& ctx, const Board& board, int colour);
// Attacks on `colour`'s weak or cheaper-attacked units and the threats of its safe pawn pushes.
PackedScore evaluateThreats(const EvalContext& ctx, const Board& board, int colour);
