/*
 * Generates moves in two groups, noisy (captures and promotions) and quiet, and tests single moves
 * for validity. Both generators append to the caller's list and advance its count without
 * resetting it. Their moves are pseudo-legal: they may leave the king attacked, which
 * genAllLegalMoves settles by making each one, asking moveWasLegal and taking it back. Castling
 * moves use the rook's square as their target throughout.
 */
#include "moves/movegen.h"

#include "board/attacks.h"
#include "moves/makemove.h"
#include "moves/pawn_steps.h"

namespace {

inline void appendTargets(Move* list, int& count, int from, Bitboard targets) {
    while (targets) list[count++] = makeMove(from, popLsb(targets));
}

// All targets come from one shift of the pawn set, so subtracting that shift recovers each origin
// square.
inline void appendPawnTargets(Move* list, int& count, Bitboard targets, int step) {
    while (targets) {
        int to = popLsb(targets);
        list[count++] = makeMove(to - step, to);
    }
}

inline void appendPromotions(Move* list, int& count, Bitboard targets, int step) {
    while (targets) {
        int to = popLsb(targets), from = to - step;
        list[count++] = makePromotion(from, to, QUEEN);
        list[count++] = makePromotion(from, to, ROOK);
        list[count++] = makePromotion(from, to, BISHOP);
        list[count++] = makePromotion(from, to, KNIGHT);
    }
}

inline void appendPieceMoves(const Board& b, Move* list, int& count, Bitboard destinations) {
    int us = b.sideToMove;
    Bitboard occ = occupiedSquares(b);
    for (Bitboard knights = piecesOf(b, us, KNIGHT); knights;) {
        int sq = popLsb(knights);
        appendTargets(list, count, sq, KnightAttacks[sq] & destinations);
    }
    // Queens take part in this loop and the next, getting their diagonal targets here and their
    // straight ones there, so no move is listed twice.
    for (Bitboard diagonal = b.byColour[us] & (b.byType[BISHOP] | b.byType[QUEEN]); diagonal;) {
        int sq = popLsb(diagonal);
        appendTargets(list, count, sq, bishopAttacks(sq, occ) & destinations);
    }
    for (Bitboard straight = b.byColour[us] & (b.byType[ROOK] | b.byType[QUEEN]); straight;) {
        int sq = popLsb(straight);
        appendTargets(list, count, sq, rookAttacks(sq, occ) & destinations);
    }
}

struct CastlePath {
    int kingTo, rookTo;
};

inline CastlePath castlePath(int ksq, int rookSq) {
    // Masking with 56 keeps the rank: a king on 60 (e8) gives base 56, so it lands on 62 (g8) or
    // 58 (c8).
    int base = ksq & 56;
    return rookSq > ksq ? CastlePath{base + 6, base + 5} : CastlePath{base + 2, base + 3};
}

// Path free of other pieces and no square the king crosses attacked (out of check only).
bool castleIsOpen(const Board& b, int ksq, int rookSq) {
    CastlePath path = castlePath(ksq, rookSq);
    Bitboard occ = occupiedSquares(b);
    // With king e1 and rook a1 this is b1, c1 and d1. The king and rook themselves are ignored
    // below, as either may stand in the other's way.
    Bitboard needed = squareBit(path.rookTo) | BitsBetweenMasks[rookSq][path.rookTo] |
                      BitsBetweenMasks[ksq][path.kingTo] | squareBit(path.kingTo);
    if (needed & occ & ~(squareBit(ksq) | squareBit(rookSq))) return false;
    int them = 1 - b.sideToMove;
    // Just the squares between are tested for attack, not the king's landing square. That is left
    // to castleIsLegal, or to moveWasLegal once the move is made.
    for (Bitboard crossed = BitsBetweenMasks[ksq][path.kingTo]; crossed;)
        if (attackersOf(b, popLsb(crossed), them, occ)) return false;
    return true;
}

}  // namespace

bool castleIsLegal(const Board& b, int ksq, int rookSq) {
    if (!castleIsOpen(b, ksq, rookSq)) return false;
    CastlePath path = castlePath(ksq, rookSq);
    // The landing square is judged with the pieces already moved, because the rook's departure can
    // open a line: a rook leaving b1 exposes a king on c1 to a rook on a1. Origins are removed
    // before landings are added, since the squares may coincide.
    Bitboard occ = (occupiedSquares(b) ^ squareBit(ksq) ^ squareBit(rookSq)) | squareBit(path.kingTo) |
                   squareBit(path.rookTo);
    return attackersOf(b, path.kingTo, 1 - b.sideToMove, occ) == 0;
}

void genAllNoisyMoves(const Board& b, Move* list, int& count) {
    int us = b.sideToMove, them = 1 - us;
    int ksq = kingSquare(b, us);
    Bitboard enemies = b.byColour[them];
    // Against two checkers no capture or block by another piece helps, so only king moves are
    // listed.
    if (moreThanOne(b.checkers)) {
        appendTargets(list, count, ksq, KingAttacks[ksq] & enemies);
        return;
    }
    // With one checker, captures by other pieces are useful only if they take it.
    Bitboard destinations = b.checkers ? b.checkers : enemies;
    Bitboard empty = ~occupiedSquares(b);
    Bitboard pawns = piecesOf(b, us, PAWN);
    const PawnSteps& step = PAWN_STEPS[us];

    // The squares an enemy pawn on the en-passant square would attack are those our pawns can take
    // from. No check filter applies here.
    if (b.enPassant != -1)
        for (Bitboard takers = pawns & PawnAttacks[them][b.enPassant]; takers;)
            list[count++] = makeMove(popLsb(takers), b.enPassant, MOVE_ENPASSANT);

    Bitboard leftCaptures = shiftDiagonal(pawns, step.left) & enemies;
    Bitboard rightCaptures = shiftDiagonal(pawns, step.right) & enemies;
    appendPawnTargets(list, count, leftCaptures & destinations & ~PROMOTION_RANKS, step.left);
    appendPawnTargets(list, count, rightCaptures & destinations & ~PROMOTION_RANKS, step.right);
    // Promotions skip the destinations filter, so in check some of these do not answer it and fall
    // to the legality test later.
    appendPromotions(list, count, shiftBy(pawns, step.forward) & empty & PROMOTION_RANKS, step.forward);
    appendPromotions(list, count, leftCaptures & PROMOTION_RANKS, step.left);
    appendPromotions(list, count, rightCaptures & PROMOTION_RANKS, step.right);

    appendPieceMoves(b, list, count, destinations);
    appendTargets(list, count, ksq, KingAttacks[ksq] & enemies);
}

void genAllQuietMoves(const Board& b, Move* list, int& count) {
    int us = b.sideToMove;
    int ksq = kingSquare(b, us);
    Bitboard empty = ~occupiedSquares(b);
    Bitboard kingMoves = KingAttacks[ksq] & empty;
    Bitboard checkers = b.checkers;
    // A pawn or knight check cannot be blocked, nor can a double check, so the king is the only
    // piece with a quiet reply.
    if (checkers && (moreThanOne(checkers) || (checkers & (b.byType[PAWN] | b.byType[KNIGHT])))) {
        appendTargets(list, count, ksq, kingMoves);
        return;
    }
    // Against a slider, a quiet move by another piece has to land between it and the king.
    Bitboard destinations = checkers ? empty & BitsBetweenMasks[ksq][lsb(checkers)] : empty;
    Bitboard pawns = piecesOf(b, us, PAWN);
    const PawnSteps& step = PAWN_STEPS[us];

    // Not yet limited to destinations, because a double push may block a check where the single
    // one does not: e2-e4 can shield a king on the fourth rank, e2-e3 cannot. Pushes to the last
    // rank belong to the noisy group.
    Bitboard singlePushes = shiftBy(pawns, step.forward) & empty & ~PROMOTION_RANKS;
    Bitboard doublePushes = shiftBy(singlePushes & doublePushRank(us), step.forward) & empty;
    appendPawnTargets(list, count, singlePushes & destinations, step.forward);
    appendPawnTargets(list, count, doublePushes & destinations, 2 * step.forward);

    appendPieceMoves(b, list, count, destinations);
    appendTargets(list, count, ksq, kingMoves);

    // Castling out of check is not allowed, and castleIsOpen relies on this having been ruled out.
    if (checkers) return;
    for (Bitboard rooks = b.castlingRooks & b.byColour[us]; rooks;) {
        int rookSq = popLsb(rooks);
        if (castleIsOpen(b, ksq, rookSq)) list[count++] = makeMove(ksq, rookSq, MOVE_CASTLE);
    }
}

// The board is changed during the loop but is back in its original state on return. Noisy moves
// come before quiet ones in the result.
void genAllLegalMoves(Board& b, Move* list, int& count) {
    Move pseudo[MAX_MOVES];
    int pseudoCount = 0;
    genAllNoisyMoves(b, pseudo, pseudoCount);
    genAllQuietMoves(b, pseudo, pseudoCount);
    UndoRecord undo;
    for (int i = 0; i < pseudoCount; i++) {
        applyMove(b, pseudo[i], undo);
        if (moveWasLegal(b, undo, pseudo[i])) list[count++] = pseudo[i];
        revertMove(b, pseudo[i], undo);
    }
}

bool moveIsLegal(const Board& board, Move move) {
    // The generator makes moves on the board it is given, so a copy keeps the caller's board
    // constant.
    Board copy = board;
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(copy, legal, count);
    for (int i = 0; i < count; i++)
        if (legal[i] == move) return true;
    return false;
}

// Tests a move of unknown origin against this position without generating a list. Apart from
// castling it ignores checks, so an accepted move still needs moveWasLegal after it is made.
int moveIsPseudoLegal(const Board& b, Move move) {
    if (move == MOVE_NONE || move == MOVE_NULL) return 0;
    int us = b.sideToMove, them = 1 - us;
    int from = fromSquare(move), to = toSquare(move), kind = kindOf(move);
    int piece = b.pieceAt[from];
    if (pieceColour(piece) != us) return 0;
    // The promotion bits must be zero unless the kind is a promotion. The 0x1000 bit is set in
    // both castling and promotion, so castling passes here and is tested for it separately below.
    if ((move >> 14) && !(kind & MOVE_CASTLE)) return 0;

    Bitboard occ = occupiedSquares(b);
    Bitboard notOurs = ~b.byColour[us];
    Bitboard toBit = squareBit(to);
    switch (pieceType(piece)) {
        case KNIGHT: return kind == MOVE_NORMAL && (KnightAttacks[from] & notOurs & toBit) != 0;
        case BISHOP: return kind == MOVE_NORMAL && (bishopAttacks(from, occ) & notOurs & toBit) != 0;
        case ROOK: return kind == MOVE_NORMAL && (rookAttacks(from, occ) & notOurs & toBit) != 0;
        case QUEEN: return kind == MOVE_NORMAL && (queenAttacks(from, occ) & notOurs & toBit) != 0;
        case KING:
            if (kind == MOVE_NORMAL) return (KingAttacks[from] & notOurs & toBit) != 0;
            if (kind != MOVE_CASTLE || (move >> 14) || b.checkers) return 0;
            if (!(b.castlingRooks & b.byColour[us] & toBit)) return 0;
            return castleIsOpen(b, from, to);
        default: break;
    }

    // Pawns.
    if (kind == MOVE_CASTLE) return 0;
    if (kind == MOVE_ENPASSANT)
        return b.enPassant != -1 && to == b.enPassant && testBit(PawnAttacks[us][from], b.enPassant);
    int forward = PAWN_STEPS[us].forward;
    int single = from + forward;
    // Collects the capture squares held by an enemy and the square ahead if empty; a pawn is never
    // on its last rank, so that square exists.
    Bitboard reach = b.byColour[them] & PawnAttacks[us][from];
    if (b.pieceAt[single] == EMPTY) reach |= squareBit(single);
    bool toLastRank = (toBit & PROMOTION_RANKS) != 0;
    if (kind == MOVE_PROMOTION) return (reach & toBit) && toLastRank;
    Bitboard secondRank = us == WHITE ? Ranks[1] : Ranks[6];
    // Both squares have to be empty, since a pawn cannot jump over a piece.
    bool doublePush = testBit(secondRank, from) && to == single + forward &&
                      b.pieceAt[single] == EMPTY && b.pieceAt[to] == EMPTY;
    // A pawn reaching the last rank without the promotion kind is refused, as the generators list
    // such moves only as promotions.
    return ((reach & toBit) || doublePush) && !toLastRank;
}
