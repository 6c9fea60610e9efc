/*
 * Scores knights, bishops, rooks and queens one piece at a time. Each loop pops a square, works
 * out the attack set and passes it to recordAttacks, which merges it into the shared maps and
 * king-zone counters and hands back a mobility count that indexes the piece's mobility table.
 * Placement terms are added on top. The mobility zones, king zones, slider blockers and pawn
 * attack maps in the context must be ready before the first loop runs.
 */
#include "eval/pieces.h"

#include "board/attacks.h"
#include "board/masks.h"
#include "eval/eval_tables.h"

namespace {

// Records the attack set of one piece in the maps and the enemy king-zone counters, and returns
// the number of squares it reaches in its mobility zone.
int recordAttacks(EvalContext& ctx, int us, int type, Bitboard attacks) {
    const int them = !us;
    ctx.typeAttackMap[us][type] |= attacks;
    // This has to precede the merge below: it keeps the squares some earlier attack of this side
    // already covers. After the merge every square would look doubly attacked.
    ctx.doubleAttackMap[us] |= attacks & ctx.attackMap[us];
    ctx.attackMap[us] |= attacks;

    const Bitboard zoneHits = attacks & ctx.kingZone[them];
    if (zoneHits) {
        ctx.kingZoneAttackers[them] += 1;
        // Squares hit by several pieces count once for each: a rook hitting 3 zone squares and a
        // knight hitting 2 give 2 attackers and 5 hits, even if the squares overlap.
        ctx.kingZoneHits[them] += popcount(zoneHits);
        ctx.kingZoneWeight[them] += KingAttackerWeight[type];
    }
    return popcount(attacks & ctx.mobilityZone[us]);
}

// A square no enemy pawn can ever attack, on ranks 4 to 6 from the owner's side.
PackedScore outpostTerm(const EvalContext& ctx, const Board& board, int us, int sq, const PackedScore table[2][2]) {
    if (!testBit(OutpostRanksMasks[us], sq) || (OutpostSquareMasks[us][sq] & piecesOf(board, !us, PAWN))) return 0;
    const int edgeFile = fileOf(sq) == 0 || fileOf(sq) == 7;
    // The first index tells the a and h files from the rest, the second whether an own pawn
    // defends the square.
    return table[edgeFile][testBit(ctx.pawnAttackMap[us], sq)];
}

// A pawn of either colour stands directly in front of the piece.
bool isShielded(const Board& board, int us, int sq) {
    return testBit(pushedBackward(board.byType[PAWN], us), sq);
}

}  // namespace

PackedScore evaluateKnights(EvalContext& ctx, const Board& board, int colour) {
    PackedScore score = 0;
    for (Bitboard knights = piecesOf(board, colour, KNIGHT); knights;) {
        const int sq = popLsb(knights);
        const int mobility = recordAttacks(ctx, colour, KNIGHT, KnightAttacks[sq]);
        score += outpostTerm(ctx, board, colour, sq, KnightOutpost);
        if (isShielded(board, colour, sq)) score += KnightShielded;
        score += KnightMobility[mobility];
    }
    return score;
}

PackedScore evaluateBishops(EvalContext& ctx, const Board& board, int colour) {
    const Bitboard bishops = piecesOf(board, colour, BISHOP);
    // Two bishops on the same square colour, possible after a promotion, do not earn the pair
    // term.
    PackedScore score = (bishops & LightSquares) && (bishops & DarkSquares) ? BishopBothColours : 0;

    // Own pawns fixed by an enemy pawn directly in front of them.
    const Bitboard blockedPawns = piecesOf(board, colour, PAWN) & pushedBackward(piecesOf(board, !colour, PAWN), colour);

    for (Bitboard remaining = bishops; remaining;) {
        const int sq = popLsb(remaining);
        // Sliders here see through whatever diagonalBlockers leaves out, so the set may reach
        // further than the real occupancy allows; queens below use the plain occupancy.
        const int mobility = recordAttacks(ctx, colour, BISHOP, bishopAttacks(sq, ctx.diagonalBlockers[colour]));
        const Bitboard sameColour = testBit(LightSquares, sq) ? LightSquares : DarkSquares;
        score += BishopBlockedOwnPawns * popcount(blockedPawns & sameColour);
        score += outpostTerm(ctx, board, colour, sq, BishopOutpost);
        if (isShielded(board, colour, sq)) score += BishopShielded;
        score += BishopMobility[mobility];
    }
    return score;
}

PackedScore evaluateRooks(EvalContext& ctx, const Board& board, int colour) {
    const Bitboard myPawns = piecesOf(board, colour, PAWN), enemyPawns = piecesOf(board, !colour, PAWN);
    const int enemyKingRank = relativeRank(colour, ctx.kingSq[!colour]);
    PackedScore score = 0;

    for (Bitboard rooks = piecesOf(board, colour, ROOK); rooks;) {
        const int sq = popLsb(rooks);
        const int mobility = recordAttacks(ctx, colour, ROOK, rookAttacks(sq, ctx.straightBlockers[colour]));
        const Bitboard file = Files[fileOf(sq)];
        // A file with an own pawn scores nothing. Otherwise index 0 is a half-open file with an
        // enemy pawn on it, and index 1 a file without pawns.
        if (!(myPawns & file)) score += RookFile[!(enemyPawns & file)];
        // Ranks count from 0, so 6 is the seventh; the term needs the enemy king on its last two
        // ranks.
        if (relativeRank(colour, sq) == 6 && enemyKingRank >= 6) score += RookSeventhRank;
        score += RookMobility[mobility];
    }
    return score;
}

PackedScore evaluateQueens(EvalContext& ctx, const Board& board, int colour) {
    const Bitboard occupied = occupiedSquares(board);
    PackedScore score = 0;
    for (Bitboard queens = piecesOf(board, colour, QUEEN); queens;) {
        const int sq = popLsb(queens);
        score += QueenMobility[recordAttacks(ctx, colour, QUEEN, queenAttacks(sq, occupied))];
    }
    return score;
}
