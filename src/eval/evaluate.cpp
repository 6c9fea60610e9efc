/*
 * Scores a position by passing one EvalContext through the term functions in a fixed order and
 * tapering the packed sum. The pieces of both colours come first, since king danger and threats
 * read the attack maps and zone counts gathered on the way. Pawn structure and king shelter are
 * kept in the pawn-king table and computed only on a miss. Sums run as white minus black until the
 * last step, which turns the result to the side to move. The search and the trace share one
 * template, so both follow the same arithmetic.
 */
#include "eval/evaluate.h"

#include <memory>
#include <new>

#include "board/attacks.h"
#include "board/masks.h"
#include "eval/eval_context.h"
#include "eval/eval_tables.h"
#include "eval/eval_trace.h"
#include "eval/king_safety.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/taper.h"

void initEvalContext(EvalContext& ctx, const Board& board, PawnKingTable& table) {
    const Bitboard occupied = occupiedSquares(board);
    for (int us = WHITE; us <= BLACK; us++) {
        const Bitboard pawns = piecesOf(board, us, PAWN);
        ctx.pawnAttackMap[us] = pawnAttackSpan(pawns, us);
        // Moving the occupied set one step back lands each blocker on the square behind it: a
        // piece on e5 marks e4, so a white pawn on e4 counts as stuck.
        ctx.stuckPawns[us] = pawns & pushedBackward(occupied, us);
        ctx.kingSq[us] = kingSquare(board, us);
        ctx.kingZone[us] = KingAreaMasks[us][ctx.kingSq[us]];
    }
    // A second loop, because each colour needs the other's pawn attacks, which the first loop has
    // to finish for both.
    for (int us = WHITE; us <= BLACK; us++) {
        const int them = !us;
        const Bitboard kingAttacks = KingAttacks[ctx.kingSq[us]];
        const Bitboard queens = piecesOf(board, us, QUEEN);
        // Own pieces other than the king and the stuck pawns do not block a square here; squares
        // covered by enemy pawns are left out.
        ctx.mobilityZone[us] = ~(ctx.stuckPawns[us] | piecesOf(board, us, KING) | ctx.pawnAttackMap[them]);
        ctx.attackMap[us] = kingAttacks | ctx.pawnAttackMap[us];
        // Holds only squares shared by king and pawns at this point; a square covered by two pawns
        // is not entered here.
        ctx.doubleAttackMap[us] = kingAttacks & ctx.pawnAttackMap[us];
        for (int type = PAWN; type <= KING; type++) ctx.typeAttackMap[us][type] = 0;
        ctx.typeAttackMap[us][PAWN] = ctx.pawnAttackMap[us];
        ctx.typeAttackMap[us][KING] = kingAttacks;
        // The three king-zone counters are indexed by the defending king's colour, and enemy pawn
        // attacks give the hits their starting value without counting as attackers.
        ctx.kingZoneHits[us] = popcount(ctx.kingZone[us] & ctx.pawnAttackMap[them]);
        ctx.kingZoneAttackers[us] = 0;
        ctx.kingZoneWeight[us] = 0;
        // The removed pieces are all part of the occupied set, so the XOR just clears them: a
        // bishop's line then runs on through its own side's bishops and queens.
        ctx.diagonalBlockers[us] = occupied ^ (piecesOf(board, us, BISHOP) | queens);
        ctx.straightBlockers[us] = occupied ^ (piecesOf(board, us, ROOK) | queens);
    }

    const PawnKingEntry& entry = pawnKingSlot(table, board.pawnKingKey);
    // A slot can hold another pawn structure, so its contents count only when the full key
    // matches.
    if (entry.key == board.pawnKingKey) {
        ctx.passers = entry.passerSet;
        // The stored score is already white minus black. It goes whole into white's place and
        // black's is set to zero, so the later subtraction gives it back unchanged.
        ctx.pawnKingScore[WHITE] = entry.score;
        ctx.pawnKingHit = &entry;
    } else {
        ctx.passers = 0;
        ctx.pawnKingScore[WHITE] = 0;
        ctx.pawnKingHit = nullptr;
    }
    ctx.pawnKingScore[BLACK] = 0;
}

namespace {

// White's and black's share of one term, recorded when there is a trace; white minus black.
template <bool Traced>
PackedScore bothColours(EvalTrace* trace, EvalTerm term, PackedScore white, PackedScore black) {
    if constexpr (Traced) {
        trace->terms[term][WHITE] = white;
        trace->terms[term][BLACK] = black;
    }
    return white - black;
}

// The evaluation; a traced one also fills `trace` (the search's path is the untraced one, with
// every recording step compiled out). Flattened: with two instances calling the term functions,
// the compiler would otherwise keep them out of line and the search's evaluation would get slower.
template <bool Traced>
[[gnu::flatten]] int evaluate(const Board& board, PawnKingTable& pawnKingTable, EvalTrace* trace) {
    EvalContext ctx;
    initEvalContext(ctx, board, pawnKingTable);
    const bool pawnKingMiss = ctx.pawnKingHit == nullptr;

    if (pawnKingMiss) {
        ctx.pawnKingScore[WHITE] += evaluatePawns(ctx, board, WHITE);
        ctx.pawnKingScore[BLACK] += evaluatePawns(ctx, board, BLACK);
    }
    // Recorded now, before the shelter is added to the same two sums; the returned difference is
    // not needed here.
    if constexpr (Traced) bothColours<true>(trace, TERM_PAWNS, ctx.pawnKingScore[WHITE], ctx.pawnKingScore[BLACK]);

    // Each colour's pieces in turn, white first: the loops build the attack maps later terms read.
    PackedScore white = evaluateKnights(ctx, board, WHITE);
    // White's result is taken in a statement of its own because C++ leaves the order of function
    // arguments open, and both calls work on the same context.
    PackedScore eval = bothColours<Traced>(trace, TERM_KNIGHTS, white, evaluateKnights(ctx, board, BLACK));
    white = evaluateBishops(ctx, board, WHITE);
    eval += bothColours<Traced>(trace, TERM_BISHOPS, white, evaluateBishops(ctx, board, BLACK));
    white = evaluateRooks(ctx, board, WHITE);
    eval += bothColours<Traced>(trace, TERM_ROOKS, white, evaluateRooks(ctx, board, BLACK));
    white = evaluateQueens(ctx, board, WHITE);
    eval += bothColours<Traced>(trace, TERM_QUEENS, white, evaluateQueens(ctx, board, BLACK));

    // Must follow the piece terms of both colours: a king's danger depends on the hits and
    // attackers that the enemy's pieces have added.
    for (int us = WHITE; us <= BLACK; us++) {
        const PackedScore king = evaluateKing(ctx, board, us);
        eval += us == WHITE ? king : -king;
        if constexpr (Traced) trace->terms[TERM_KING][us] = king;
        if (pawnKingMiss) {
            const PackedScore shelter = evaluateKingShelter(ctx, board, us);
            // The shelter joins the pawn-king sum rather than eval, so that it is cached with the
            // pawn structure and added once, below.
            ctx.pawnKingScore[us] += shelter;
            if constexpr (Traced) trace->terms[TERM_KING_SHELTER][us] = shelter;
        }
    }

    white = evaluatePassedPawns(ctx, board, WHITE);
    eval += bothColours<Traced>(trace, TERM_PASSED_PAWNS, white, evaluatePassedPawns(ctx, board, BLACK));
    white = evaluateThreats(ctx, board, WHITE);
    eval += bothColours<Traced>(trace, TERM_THREATS, white, evaluateThreats(ctx, board, BLACK));

    const PackedScore pawnKing = ctx.pawnKingScore[WHITE] - ctx.pawnKingScore[BLACK];
    eval += pawnKing + board.psqtScore;

    if (pawnKingMiss) {
        // Replaces whatever the slot held. This has to wait until the shelter of both kings is in
        // the sum, or a later hit would return an incomplete score.
        PawnKingEntry& entry = pawnKingSlot(pawnKingTable, board.pawnKingKey);
        entry.key = board.pawnKingKey;
        entry.passerSet = ctx.passers;
        entry.score = pawnKing;
    }

    int result;
    if constexpr (Traced) {
        trace->psqt = board.psqtScore;
        trace->total = eval;
        trace->taper = taperSteps(board, eval);
        result = trace->taper.blended;
    } else {
        result = taperedScore(board, eval);
    }
    // The bonus goes to the side to move after the sign is turned: a result of 30 gives 50 with
    // white to move and -10 with black to move.
    const int value = board.sideToMove == WHITE ? result + TempoBonus : TempoBonus - result;
    if constexpr (Traced) trace->value = value;
    return value;
}

}  // namespace

int evaluateBoard(const Board& board, PawnKingTable& pawnKingTable) {
    return evaluate<false>(board, pawnKingTable, nullptr);
}

bool traceEvaluation(const Board& board, EvalTrace& trace) {
    // An empty cache, so that the pawn structure and the shelter are evaluated term by term.
    std::unique_ptr<PawnKingTable> scratch(new (std::nothrow) PawnKingTable());
    if (!scratch) return false;
    // Cleared only once the cache exists, so a failed allocation leaves the caller's trace as it
    // was.
    trace = EvalTrace{};
    evaluate<true>(board, *scratch, &trace);
    return true;
}
