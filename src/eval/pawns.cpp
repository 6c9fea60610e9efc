/*
 * Scores pawns in two passes. The first walks one side's pawns, sums the terms for their
 * weaknesses and links, and marks its passed pawns in ctx.passers. The second takes that set and
 * scores each passer by rank, king distances and the state of the squares ahead. The second
 * therefore needs ctx.passers, the enemy attack map and both king squares filled in beforehand,
 * while the first reads just the board and the tables.
 */
#include "eval/pawns.h"

#include "board/attacks.h"
#include "board/masks.h"
#include "board/psqt.h"
#include "eval/eval_tables.h"

PackedScore evaluatePawns(EvalContext& ctx, const Board& board, int colour) {
    const int us = colour, them = !colour;
    const Bitboard myPawns = piecesOf(board, us, PAWN);
    const Bitboard enemyPawns = piecesOf(board, them, PAWN);
    PackedScore score = 0;

    for (Bitboard pawns = myPawns; pawns;) {
        const int sq = popLsb(pawns);
        const int file = fileOf(sq), rank = relativeRank(us, sq);
        const int front = sq + forwardStep(us);

        const Bitboard neighbours = myPawns & AdjacentFilesMasks[file];
        // Indexing with the enemy's side turns the mask round, so this finds own pawns behind sq
        // that could still come up beside it.
        const Bitboard backup = myPawns & PassedPawnMasks[them][sq];
        const Bitboard stoppers = enemyPawns & PassedPawnMasks[us][sq];
        const Bitboard threats = enemyPawns & PawnAttacks[us][sq];
        // A pawn on sq is defended from the squares an enemy pawn on sq would attack, hence the
        // index them.
        const Bitboard support = myPawns & PawnAttacks[them][sq];
        const Bitboard pushThreats = enemyPawns & PawnAttacks[us][front];
        const Bitboard pushSupport = myPawns & PawnAttacks[them][front];

        // Passed, or a candidate: every stopper can be traded off now or after one push.
        if (!stoppers)
            ctx.passers |= squareBit(sq);
        else if (!(stoppers ^ threats ^ pushThreats) && popcount(pushSupport) >= popcount(pushThreats))
            score += PawnCandidatePasser[popcount(support) >= popcount(threats)][rank];

        // A pawn that can capture is not isolated.
        if (!threats && !neighbours) score += PawnIsolation;

        // The term is added for each pawn of the stack, so two pawns on a file count twice.
        if (moreThanOne(myPawns & Files[file])) {
            const bool hindered = (stoppers && (threats || neighbours)) || (stoppers & ~ForwardFileMasks[us][sq]);
            score += PawnStacked[hindered];
        }

        // A pawn gets one of these two terms at most: backward shuts out connected. Index 1 means
        // no enemy pawn stands on its file.
        if (neighbours && pushThreats && !backup)
            score += PawnBackwards[!(enemyPawns & Files[file])];
        else if (PawnConnectedMasks[us][sq] & myPawns)
            score += PawnConnected32[halfBoardIndex(us, sq)];
    }
    return score;
}

PackedScore evaluatePassedPawns(const EvalContext& ctx, const Board& board, int colour) {
    const int us = colour, them = !colour;
    const Bitboard occupied = occupiedSquares(board);
    const Bitboard blockersOfPath = board.byColour[them] | ctx.attackMap[them];
    PackedScore score = 0;

    // ctx.passers can hold both colours' pawns, so it is cut down to this side's.
    for (Bitboard pawns = ctx.passers & piecesOf(board, us, PAWN); pawns;) {
        const int sq = popLsb(pawns);
        const int rank = relativeRank(us, sq);
        const int front = sq + forwardStep(us);

        const bool empty = !testBit(occupied, front);
        const bool safe = !testBit(ctx.attackMap[them], front);
        score += PassedPawn[empty][safe][rank];
        score += PassedFriendlyDistance[rank] * DistanceBetween[sq][ctx.kingSq[us]];
        score += PassedEnemyDistance[rank] * DistanceBetween[sq][ctx.kingSq[them]];

        // The path from the pawn's own square to promotion holds no enemy piece and no attack.
        if (!(ForwardFileMasks[us][sq] & blockersOfPath)) score += PassedClearPath;
    }
    return score;
}
