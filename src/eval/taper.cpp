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
    return sign * (complexity > -magnitude ? complexity : -magnitude);
}

int gamePhase(const Board& board) {
    const int p = 24 - 4 * popcount(board.byType[QUEEN]) - 2 * popcount(board.byType[ROOK]) -
                  popcount(board.byType[KNIGHT] | board.byType[BISHOP]);
    return (p * 256 + 12) / 24;
}

// The side owns nothing but its king and a single knight or bishop.
static bool onlyKingAndMinor(const Board& board, int colour) {
    const Bitboard own = board.byColour[colour];
    return popcount(own) == 2 && onlyOne(own & (board.byType[KNIGHT] | board.byType[BISHOP]));
}

int scaledEndgameShare(const Board& board, int phase, int eg) {
    const int t = phase * eg;
    const Bitboard bishops = board.byType[BISHOP];
    const Bitboard knights = board.byType[KNIGHT], rooks = board.byType[ROOK], queens = board.byType[QUEEN];

    const bool oppositeBishops = onlyOne(board.byColour[WHITE] & bishops) &&
                                 onlyOne(board.byColour[BLACK] & bishops) && onlyOne(bishops & LightSquares);
    if (oppositeBishops) {
        if (!(rooks | queens | knights)) return t * ScaleOppositeBishops / ScaleFull;
        if (!(rooks | queens) && onlyOne(board.byColour[WHITE] & knights) && onlyOne(board.byColour[BLACK] & knights))
            return t * ScaleOppositeBishopsKnight / ScaleFull;
        if (!(queens | knights) && onlyOne(board.byColour[WHITE] & rooks) && onlyOne(board.byColour[BLACK] & rooks))
            return t * ScaleOppositeBishopsRook / ScaleFull;
    }

    // A lone minor piece cannot win, whatever the score says.
    if ((eg > 0 && onlyKingAndMinor(board, WHITE)) || (eg < 0 && onlyKingAndMinor(board, BLACK)))
        return t * ScaleDrawn / ScaleFull;
    return t;
}

int taperedScore(const Board& board, PackedScore eval) {
    eval += packScore(0, complexityAdjustment(board, endgameOf(eval)));
    const int phase = gamePhase(board);
    const int mg = midgameOf(eval), eg = endgameOf(eval);
    return (mg * (256 - phase) + scaledEndgameShare(board, phase, eg)) / 256;
}
