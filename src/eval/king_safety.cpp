/*
 * Turns the attack maps gathered by the piece terms into scores for king danger and threats, and
 * the pawns around a king into a shelter score. Each function returns the score from the given
 * colour's point of view, and the caller subtracts black's from white's. Danger is first summed as
 * a plain count and only then made a packed penalty. The context is read but never changed here,
 * so its maps must be complete for both colours before king danger or threats are asked for.
 */
#include "eval/king_safety.h"

#include "board/attacks.h"
#include "board/masks.h"
#include "board/psqt.h"
#include "eval/eval_tables.h"

int kingDanger(const EvalContext& ctx, const Board& board, int colour) {
    const int us = colour, them = !colour;
    // Two enemy queens lower the bound below to -1, so the count is then formed even when no
    // attacker was recorded.
    const int enemyQueens = popcount(piecesOf(board, them, QUEEN));
    // Two attackers are needed, or one when the enemy has a queen.
    if (ctx.kingZoneAttackers[us] <= 1 - enemyQueens) return 0;

    const Bitboard zone = ctx.kingZone[us];
    // Attacked squares we defend at most once, and then only with the queen or the king.
    const Bitboard weak = ctx.attackMap[them] & ~ctx.doubleAttackMap[us] &
                          (~ctx.attackMap[us] | ctx.typeAttackMap[us][QUEEN] | ctx.typeAttackMap[us][KING]);
    // Scales the hits to a zone of nine squares, so a king at the edge is measured like one in the
    // centre: 4 hits on a 6-square zone count as 6.0. The zone must not be empty, as its size is
    // the divisor.
    const float scaledHits = static_cast<float>(9.0 * ctx.kingZoneHits[us] / popcount(zone));
    // Squares a checking piece could use: not held by its own side, and either unattacked by us or
    // weak and attacked by the enemy at least twice.
    const Bitboard safe = ~board.byColour[them] & (~ctx.attackMap[us] | (weak & ctx.doubleAttackMap[them]));

    const int kingSq = ctx.kingSq[us];
    const Bitboard occupied = occupiedSquares(board);
    // Attacks are taken outward from the king, since a piece gives check from exactly the squares
    // it would reach from there.
    const Bitboard knightThreats = KnightAttacks[kingSq];
    const Bitboard bishopThreats = bishopAttacks(kingSq, occupied);
    const Bitboard rookThreats = rookAttacks(kingSq, occupied);
    const Bitboard queenThreats = bishopThreats | rookThreats;

    // Counts checking squares, not pieces: two knights that reach the same square add one.
    const int knightChecks = popcount(knightThreats & safe & ctx.typeAttackMap[them][KNIGHT]);
    const int bishopChecks = popcount(bishopThreats & safe & ctx.typeAttackMap[them][BISHOP]);
    const int rookChecks = popcount(rookThreats & safe & ctx.typeAttackMap[them][ROOK]);
    const int queenChecks = popcount(queenThreats & safe & ctx.typeAttackMap[them][QUEEN]);

    // Summed in single precision in a fixed order, so every build rounds alike.
    float a = static_cast<float>(KingSafetyZoneHits) * scaledHits;
    a += static_cast<float>(KingSafetyWeakZone * popcount(zone & weak));
    a += static_cast<float>(KingSafetyZonePawns * popcount(piecesOf(board, us, PAWN) & zone & ~weak));
    a += static_cast<float>(enemyQueens ? 0 : KingSafetyNoQueen);
    float b = static_cast<float>(KingSafetyQueenCheck * queenChecks) + a;
    b += static_cast<float>(KingSafetyRookCheck * rookChecks);
    b += static_cast<float>(KingSafetyBishopCheck * bishopChecks);
    b += static_cast<float>(KingSafetyKnightCheck * knightChecks);
    b += static_cast<float>(KingSafetyOffset);
    // The product makes several attackers weigh more than their sum: with a total weight of 22,
    // two attackers add 44 and three would add 66.
    b += static_cast<float>(ctx.kingZoneWeight[us] * ctx.kingZoneAttackers[us]);
    return static_cast<int>(b);
}

PackedScore kingDangerPenalty(int danger) {
    // Without this exit a negative count would be squared into a midgame penalty.
    if (danger <= 0) return 0;
    // The square fits in 32 bits for counts up to 65535. A danger of 360 gives 129600 / 720 = 180
    // in the midgame and 360 / 20 = 18 in the endgame.
    const uint32_t square = static_cast<uint32_t>(danger) * static_cast<uint32_t>(danger);
    return packScore(static_cast<int>(square / 720u), danger / 20);
}

PackedScore evaluateKing(const EvalContext& ctx, const Board& board, int colour) {
    const Bitboard defenders = board.byColour[colour] & (board.byType[PAWN] | board.byType[KNIGHT] | board.byType[BISHOP]);
    // The table has 12 entries, so a king zone may hold at most 11 of these defenders.
    return KingDefenders[popcount(defenders & ctx.kingZone[colour])] -
           kingDangerPenalty(kingDanger(ctx, board, colour));
}

PackedScore evaluateKingShelter(const EvalContext& ctx, const Board& board, int colour) {
    const int kingFile = fileOf(ctx.kingSq[colour]);

    // The files holding a pawn of either colour, as an 8-bit set.
    Bitboard fileSet = board.byType[PAWN];
    // Three halving folds bring every rank down onto the lowest one: a pawn on e4, bit 28, reaches
    // bit 4 by the shifts of 16 and 8. Higher bits keep leftovers, hence the mask at the lookup.
    fileSet |= fileSet >> 32;
    fileSet |= fileSet >> 16;
    fileSet |= fileSet >> 8;
    PackedScore score = KingPawnFileProximity[KingPawnFileDistance[kingFile][fileSet & 0xFF]];

    visitKingShelterTerms(board, colour, [&](int ownFile, int file, int ourDist, int blocked, int mirroredFile, int theirDist) {
        score += KingShelter[ownFile][file][ourDist];
        score += KingStorm[blocked][mirroredFile][theirDist];
    });
    return score;
}

PackedScore evaluateThreats(const EvalContext& ctx, const Board& board, int colour) {
    const int us = colour, them = !colour;
    const Bitboard own = board.byColour[us];
    const Bitboard pawns = own & board.byType[PAWN];
    const Bitboard minors = own & (board.byType[KNIGHT] | board.byType[BISHOP]);
    const Bitboard rooks = own & board.byType[ROOK];
    const Bitboard queens = own & board.byType[QUEEN];

    const Bitboard attacksByPawns = ctx.pawnAttackMap[them];
    const Bitboard attacksByMinors = ctx.typeAttackMap[them][KNIGHT] | ctx.typeAttackMap[them][BISHOP];
    const Bitboard attacksByMajors = ctx.typeAttackMap[them][ROOK] | ctx.typeAttackMap[them][QUEEN];

    // Either attacked with no defence at all, or attacked twice while defended at most once and
    // not by a pawn.
    const Bitboard poorlyDefended = (ctx.attackMap[them] & ~ctx.attackMap[us]) |
                                    (ctx.doubleAttackMap[them] & ~ctx.doubleAttackMap[us] & ~ctx.pawnAttackMap[us]);
    // Attacked once and defended once: the defender cannot also cover anything else.
    const Bitboard overloaded = (minors | rooks | queens) & ctx.attackMap[us] & ~ctx.doubleAttackMap[us] &
                                ctx.attackMap[them] & ~ctx.doubleAttackMap[them];

    PackedScore score = 0;
    // The terms overlap on purpose of the sum: a knight attacked by both a pawn and a bishop pays
    // ThreatPawnOnMinor and ThreatMinorOnMinor together.
    score += ThreatOnWeakPawn * popcount(pawns & ~attacksByPawns & poorlyDefended);
    score += ThreatPawnOnMinor * popcount(minors & attacksByPawns);
    score += ThreatMinorOnMinor * popcount(minors & attacksByMinors);
    score += ThreatMajorOnWeakMinor * popcount(minors & poorlyDefended & attacksByMajors);
    score += ThreatLesserOnRook * popcount(rooks & (attacksByPawns | attacksByMinors));
    score += ThreatOnQueen * popcount(queens & ctx.attackMap[them]);
    score += ThreatOnOverloaded * popcount(overloaded);

    // Pawn pushes, single and double, onto squares where the pawn would not simply be lost.
    const Bitboard empty = ~occupiedSquares(board);
    const Bitboard thirdRank = us == WHITE ? Ranks[2] : Ranks[5];
    Bitboard push = pushedForward(pawns, us) & empty;
    // Only a pawn arriving on its third rank can step again, which limits double pushes to pawns
    // from their starting rank. A third-rank square covered by an enemy pawn ends the move there,
    // as the pawn could be taken en passant.
    push |= pushedForward(push & thirdRank & ~attacksByPawns, us) & empty;
    // Filtered after both steps, so a pawn may pass over a square that pieces attack as long as
    // its final square holds.
    push &= ~attacksByPawns & (ctx.attackMap[us] | ~ctx.attackMap[them]);
    // Each enemy unit counts once however many pushes would attack it, and those our pawns attack
    // already are left out.
    const int count = popcount(pawnAttackSpan(push, us) & board.byColour[them] & ~ctx.pawnAttackMap[us]);
    score += ThreatSafePawnPush * count;
    return score;
}
