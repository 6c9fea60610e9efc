#include "eval/evaluate.h"

#include "board/attacks.h"
#include "board/masks.h"
#include "eval/eval_context.h"
#include "eval/eval_tables.h"
#include "eval/king_safety.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/taper.h"

void initEvalContext(EvalContext& ctx, const Board& board, PawnKingTable& table) {
    const Bitboard occupied = occupiedSquares(board);
    for (int us = WHITE; us <= BLACK; us++) {
        const Bitboard pawns = piecesOf(board, us, PAWN);
        ctx.pawnAttackMap[us] = pawnAttackSpan(pawns, us);
        ctx.stuckPawns[us] = pawns & pushedBackward(occupied, us);
        ctx.kingSq[us] = kingSquare(board, us);
        ctx.kingZone[us] = KingAreaMasks[us][ctx.kingSq[us]];
    }
    for (int us = WHITE; us <= BLACK; us++) {
        const int them = !us;
        const Bitboard kingAttacks = KingAttacks[ctx.kingSq[us]];
        const Bitboard queens = piecesOf(board, us, QUEEN);
        ctx.mobilityZone[us] = ~(ctx.stuckPawns[us] | piecesOf(board, us, KING) | ctx.pawnAttackMap[them]);
        ctx.attackMap[us] = kingAttacks | ctx.pawnAttackMap[us];
        ctx.doubleAttackMap[us] = kingAttacks & ctx.pawnAttackMap[us];
        for (int type = PAWN; type <= KING; type++) ctx.typeAttackMap[us][type] = 0;
        ctx.typeAttackMap[us][PAWN] = ctx.pawnAttackMap[us];
        ctx.typeAttackMap[us][KING] = kingAttacks;
        ctx.kingZoneHits[us] = popcount(ctx.kingZone[us] & ctx.pawnAttackMap[them]);
        ctx.kingZoneAttackers[us] = 0;
        ctx.kingZoneWeight[us] = 0;
        ctx.diagonalBlockers[us] = occupied ^ (piecesOf(board, us, BISHOP) | queens);
        ctx.straightBlockers[us] = occupied ^ (piecesOf(board, us, ROOK) | queens);
    }

    const PawnKingEntry& entry = pawnKingSlot(table, board.pawnKingKey);
    if (entry.key == board.pawnKingKey) {
        ctx.passers = entry.passerSet;
        ctx.pawnKingScore[WHITE] = entry.score;
        ctx.pawnKingHit = &entry;
    } else {
        ctx.passers = 0;
        ctx.pawnKingScore[WHITE] = 0;
        ctx.pawnKingHit = nullptr;
    }
    ctx.pawnKingScore[BLACK] = 0;
}

int evaluateBoard(const Board& board, PawnKingTable& pawnKingTable) {
    EvalContext ctx;
    initEvalContext(ctx, board, pawnKingTable);
    const bool pawnKingMiss = ctx.pawnKingHit == nullptr;

    if (pawnKingMiss) {
        ctx.pawnKingScore[WHITE] += evaluatePawns(ctx, board, WHITE);
        ctx.pawnKingScore[BLACK] += evaluatePawns(ctx, board, BLACK);
    }

    PackedScore eval = evaluateKnights(ctx, board, WHITE) - evaluateKnights(ctx, board, BLACK);
    eval += evaluateBishops(ctx, board, WHITE) - evaluateBishops(ctx, board, BLACK);
    eval += evaluateRooks(ctx, board, WHITE) - evaluateRooks(ctx, board, BLACK);
    eval += evaluateQueens(ctx, board, WHITE) - evaluateQueens(ctx, board, BLACK);

    for (int us = WHITE; us <= BLACK; us++) {
        const PackedScore king = evaluateKing(ctx, board, us);
        eval += us == WHITE ? king : -king;
        if (pawnKingMiss) ctx.pawnKingScore[us] += evaluateKingShelter(ctx, board, us);
    }

    eval += evaluatePassedPawns(ctx, board, WHITE) - evaluatePassedPawns(ctx, board, BLACK);
    eval += evaluateThreats(ctx, board, WHITE) - evaluateThreats(ctx, board, BLACK);

    const PackedScore pawnKing = ctx.pawnKingScore[WHITE] - ctx.pawnKingScore[BLACK];
    eval += pawnKing + board.psqtScore;

    if (pawnKingMiss) {
        PawnKingEntry& entry = pawnKingSlot(pawnKingTable, board.pawnKingKey);
        entry.key = board.pawnKingKey;
        entry.passerSet = ctx.passers;
        entry.score = pawnKing;
    }

    const int result = taperedScore(board, eval);
    return board.sideToMove == WHITE ? result + TempoBonus : TempoBonus - result;
}
