/*
 * Turns a packed midgame and endgame total into one number. The endgame half is first corrected
 * for complexity, then both halves are weighted by the game phase, with the endgame share reduced
 * in drawish endings. taperSteps runs the whole chain and keeps each intermediate value, and
 * taperedScore returns just its result, so the two cannot disagree.
 */
#include "eval/taper.h"

#include "eval/eval_context.h"
#include "eval/eval_tables.h"

constexpr Bitboard QueenSide = Files[0] | Files[1] | Files[2] | Files[3];
constexpr Bitboard KingSide = ~QueenSide;

int complexityAdjustment(const Board& board, int eg) {
    const Bitboard pawns = board.byType[PAWN];
    const Bitboard pieces = board.byType[KNIGHT] | board.byType[BISHOP] | board.byType[ROOK] | board.byType[QUEEN];
    const int complexity = ((pawns & QueenSide) && (pawns & KingSide) ? ComplexityBothWings : 0) +
                           ComplexityPerPawn * popcount(pawns) + (pieces ? 0 : ComplexityNoPieces) +
                           ComplexityBase;
    const int sign = (eg > 0) - (eg < 0);
    const int magnitude = eg < 0 ? -eg : eg;
    // The correction acts on the size of eg, and a negative one stops at -magnitude: eg 20 with
    // complexity -50 gives -20, so the endgame ends at 0. With eg -30 and complexity 10 it gives
    // -10, making -40. An eg of 0 stays 0.
    return sign * (complexity > -magnitude ? complexity : -magnitude);
}

int gamePhase(const Board& board) {
    // The full set uses up all 24 points: 2 queens take 8, 4 rooks 8 and 8 minor pieces 8.
    const int p = 24 - 4 * popcount(board.byType[QUEEN]) - 2 * popcount(board.byType[ROOK]) -
                  popcount(board.byType[KNIGHT] | board.byType[BISHOP]);
    // Adding half the divisor rounds a positive p to the nearest step: p = 1 gives 268 / 24 = 11,
    // not 10.
    return (p * 256 + 12) / 24;
}

// The side owns nothing but its king and a single knight or bishop.
static bool onlyKingAndMinor(const Board& board, int colour) {
    const Bitboard own = board.byColour[colour];
    return popcount(own) == 2 && onlyOne(own & (board.byType[KNIGHT] | board.byType[BISHOP]));
}

int endgameScale(const Board& board, int eg) {
    const Bitboard bishops = board.byType[BISHOP];
    const Bitboard knights = board.byType[KNIGHT], rooks = board.byType[ROOK], queens = board.byType[QUEEN];

    // With one bishop a side, exactly one of the two on a light square means the other is on a
    // dark one.
    const bool oppositeBishops = onlyOne(board.byColour[WHITE] & bishops) &&
                                 onlyOne(board.byColour[BLACK] & bishops) && onlyOne(bishops & LightSquares);
    if (oppositeBishops) {
        if (!(rooks | queens | knights)) return ScaleOppositeBishops;
        if (!(rooks | queens) && onlyOne(board.byColour[WHITE] & knights) && onlyOne(board.byColour[BLACK] & knights))
            return ScaleOppositeBishopsKnight;
        if (!(queens | knights) && onlyOne(board.byColour[WHITE] & rooks) && onlyOne(board.byColour[BLACK] & rooks))
            return ScaleOppositeBishopsRook;
    }

    // A lone minor piece cannot win, whatever the score says.
    if ((eg > 0 && onlyKingAndMinor(board, WHITE)) || (eg < 0 && onlyKingAndMinor(board, BLACK))) return ScaleDrawn;
    return ScaleFull;
}

// The endgame share phase * eg brought down to `scale` out of ScaleFull.
static int scaledShare(int share, int scale) { return scale == ScaleFull ? share : share * scale / ScaleFull; }

int scaledEndgameShare(const Board& board, int phase, int eg) {
    return scaledShare(phase * eg, endgameScale(board, eg));
}

TaperSteps taperSteps(const Board& board, PackedScore eval) {
    TaperSteps steps;
    steps.complexity = complexityAdjustment(board, endgameOf(eval));
    eval += packScore(0, steps.complexity);
    steps.phase = gamePhase(board);
    steps.midgame = midgameOf(eval);
    steps.endgame = endgameOf(eval);
    // The scale depends on the sign of the endgame score, so it is taken after the correction,
    // which may have brought that score to 0.
    steps.scale = endgameScale(board, steps.endgame);
    // One division at the end keeps rounding to a single step. Midgame 40, endgame 80, phase 64
    // and full scale give (40 * 192 + 64 * 80) / 256 = 50.
    steps.blended = (steps.midgame * (256 - steps.phase) + scaledShare(steps.phase * steps.endgame, steps.scale)) / 256;
    return steps;
}

int taperedScore(const Board& board, PackedScore eval) { return taperSteps(board, eval).blended; }
