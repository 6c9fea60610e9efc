// Perft: the interior plies make every generated move and test it; the last ply is counted from the
// move sets, with the pins and the check computed once for the position.
#include "moves/perft.h"

#include "board/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "moves/pawn_steps.h"

namespace {

// A move onto the last rank is four moves, one per promotion piece.
inline int countWithPromotions(Bitboard targets) {
    return popcount(targets) + 3 * popcount(targets & PROMOTION_RANKS);
}

// Pushes and captures (en passant aside) of `pawns` that land inside `allowed`.
inline int pawnMoveCount(int us, Bitboard pawns, Bitboard empty, Bitboard enemies, Bitboard allowed) {
    const PawnSteps& step = PAWN_STEPS[us];
    Bitboard single = shiftBy(pawns, step.forward) & empty;
    Bitboard twice = shiftBy(single & doublePushRank(us), step.forward) & empty;
    Bitboard left = shiftDiagonal(pawns, step.left) & enemies;
    Bitboard right = shiftDiagonal(pawns, step.right) & enemies;
    return countWithPromotions(single & allowed) + popcount(twice & allowed) +
           countWithPromotions(left & allowed) + countWithPromotions(right & allowed);
}

// King steps onto squares no enemy attacks once the king has left its square (so that a slider
// checking along a line also covers the square behind the king).
inline int kingMoveCount(const Board& b, int ksq, Bitboard occ) {
    int them = 1 - b.sideToMove;
    Bitboard withoutKing = occ ^ squareBit(ksq);
    int count = 0;
    for (Bitboard steps = KingAttacks[ksq] & ~b.byColour[b.sideToMove]; steps;)
        count += attackersOf(b, popLsb(steps), them, withoutKing) == 0;
    return count;
}

// Moves of the pinned piece on sq that stay inside `allowed` (its pin line, and the check answers).
inline int pinnedPieceMoveCount(const Board& b, int sq, Bitboard occ, Bitboard allowed) {
    int us = b.sideToMove;
    switch (pieceType(b.pieceAt[sq])) {
        case PAWN: return pawnMoveCount(us, squareBit(sq), ~occ, b.byColour[1 - us], allowed);
        case BISHOP: return popcount(bishopAttacks(sq, occ) & allowed);
        case ROOK: return popcount(rookAttacks(sq, occ) & allowed);
        case QUEEN: return popcount(queenAttacks(sq, occ) & allowed);
        default: return 0;  // a pinned knight never stays on its line
    }
}

// En-passant captures tested exactly: both pawns leave their squares and the mover's pawn lands,
// which may uncover a slider along the rank of the two pawns.
inline int enPassantCount(const Board& b, int ksq, Bitboard occ) {
    int us = b.sideToMove, them = 1 - us;
    int to = b.enPassant;
    int victim = us == WHITE ? to - 8 : to + 8;
    int count = 0;
    for (Bitboard takers = piecesOf(b, us, PAWN) & PawnAttacks[them][to]; takers;) {
        Bitboard after = (occ ^ squareBit(popLsb(takers)) ^ squareBit(victim)) | squareBit(to);
        count += (attackersOf(b, ksq, them, after) & ~squareBit(victim)) == 0;
    }
    return count;
}

inline int castleCount(const Board& b, int ksq) {
    int count = 0;
    for (Bitboard rooks = b.castlingRooks & b.byColour[b.sideToMove]; rooks;)
        count += castleIsLegal(b, ksq, popLsb(rooks));
    return count;
}

// What perft counts to: the depth, cut so that every make below stays inside the key history.
int perftDepth(const Board& b, int depth) {
    int room = KEY_HISTORY_SIZE - b.historyLength;
    return depth < room ? depth : room;
}

// Interior plies make each generated move and keep the legal ones; flattened so that the make
// step, the generators and the counting sit inline in this one loop in every program.
[[gnu::flatten]] uint64_t perftNode(Board& b, int depth) {
    if (depth == 1) return legalMoveCount(b);
    Move list[MAX_MOVES];
    int count = 0;
    genAllNoisyMoves(b, list, count);
    genAllQuietMoves(b, list, count);
    uint64_t total = 0;
    UndoRecord undo;
    for (int i = count - 1; i >= 0; i--) {
        applyMove(b, list[i], undo);
        if (moveWasLegal(b, undo, list[i])) total += perftNode(b, depth - 1);
        revertMove(b, list[i], undo);
    }
    return total;
}

}  // namespace

uint64_t legalMoveCount(const Board& b) {
    int us = b.sideToMove, them = 1 - us;
    Bitboard ours = b.byColour[us], theirs = b.byColour[them], occ = ours | theirs;
    int ksq = kingSquare(b, us);
    uint64_t count = kingMoveCount(b, ksq, occ);
    Bitboard checkers = b.checkers;
    if (moreThanOne(checkers)) return count;

    // A move of another piece must land on the checker or between it and the king.
    Bitboard allowed = checkers ? BitsBetweenMasks[ksq][lsb(checkers)] | checkers : ~ours;

    // An enemy slider seeing the king through exactly one of our pieces pins it to that line.
    Bitboard diagonal = b.byType[BISHOP] | b.byType[QUEEN], straight = b.byType[ROOK] | b.byType[QUEEN];
    Bitboard snipers = theirs & ((bishopAttacks(ksq, theirs) & diagonal) | (rookAttacks(ksq, theirs) & straight));
    Bitboard pinned = 0;
    while (snipers) {
        int sniper = popLsb(snipers);
        Bitboard between = BitsBetweenMasks[ksq][sniper] & occ;
        if (!onlyOne(between)) continue;
        pinned |= between;
        Bitboard pinLine = BitsBetweenMasks[ksq][sniper] | squareBit(sniper);
        count += pinnedPieceMoveCount(b, lsb(between), occ, allowed & pinLine);
    }

    Bitboard unpinned = ours & ~pinned;
    count += pawnMoveCount(us, unpinned & b.byType[PAWN], ~occ, theirs, allowed);
    for (Bitboard knights = unpinned & b.byType[KNIGHT]; knights;)
        count += popcount(KnightAttacks[popLsb(knights)] & allowed);
    for (Bitboard sliders = unpinned & diagonal; sliders;)
        count += popcount(bishopAttacks(popLsb(sliders), occ) & allowed);
    for (Bitboard sliders = unpinned & straight; sliders;)
        count += popcount(rookAttacks(popLsb(sliders), occ) & allowed);

    if (b.enPassant != -1) count += enPassantCount(b, ksq, occ);
    if (!checkers) count += castleCount(b, ksq);
    return count;
}

uint64_t perft(Board& b, int depth) {
    depth = perftDepth(b, depth);
    return depth <= 0 ? 1 : perftNode(b, depth);
}

uint64_t perftDivide(Board& b, int depth, RootMoveCount* out, int& moveCount) {
    moveCount = 0;
    depth = perftDepth(b, depth);
    if (depth <= 0) return 1;
    Move legal[MAX_MOVES];
    genAllLegalMoves(b, legal, moveCount);
    uint64_t total = 0;
    UndoRecord undo;
    for (int i = 0; i < moveCount; i++) {
        applyMove(b, legal[i], undo);
        out[i] = {legal[i], depth == 1 ? 1 : perftNode(b, depth - 1)};
        revertMove(b, legal[i], undo);
        total += out[i].leaves;
    }
    return total;
}
