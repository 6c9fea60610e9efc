#include "moves/see.h"

#include "board/attacks.h"

const int SEEPieceValues[8] = {100, 450, 450, 675, 1300, 0, 0, 0};

namespace {

// Every piece of either colour that reaches `to` through `occupied`, not yet restricted to it.
Bitboard allAttackersOf(const Board& board, int to, Bitboard occupied, Bitboard diagonal, Bitboard straight) {
    return (PawnAttacks[BLACK][to] & piecesOf(board, WHITE, PAWN)) |
           (PawnAttacks[WHITE][to] & piecesOf(board, BLACK, PAWN)) |
           (KnightAttacks[to] & board.byType[KNIGHT]) | (KingAttacks[to] & board.byType[KING]) |
           (bishopAttacks(to, occupied) & diagonal) | (rookAttacks(to, occupied) & straight);
}

// The cheapest piece type present among `mine`.
int leastValuableType(const Board& board, Bitboard mine) {
    int type = PAWN;
    while (type < KING && !(mine & board.byType[type])) type++;
    return type;
}

}  // namespace

int staticExchangeEvaluation(const Board& board, Move move, int threshold) {
    const int from = fromSquare(move), to = toSquare(move), kind = kindOf(move);
    const int us = board.sideToMove;

    int nextVictim, gain;
    if (kind == MOVE_PROMOTION) {
        nextVictim = promotedType(move);
        gain = SEEPieceValues[pieceType(board.pieceAt[to])] + SEEPieceValues[nextVictim] - SEEPieceValues[PAWN];
    } else {
        nextVictim = pieceType(board.pieceAt[from]);
        gain = kind == MOVE_ENPASSANT ? SEEPieceValues[PAWN]
               : kind == MOVE_CASTLE  ? 0
                                      : SEEPieceValues[pieceType(board.pieceAt[to])];
    }

    // Short of the threshold even if nothing recaptures.
    int balance = gain - threshold;
    if (balance < 0) return 0;

    // Still at the threshold even if the moving piece is lost for nothing.
    balance -= SEEPieceValues[nextVictim];
    if (balance >= 0) return 1;

    const Bitboard diagonal = board.byType[BISHOP] | board.byType[QUEEN];
    const Bitboard straight = board.byType[ROOK] | board.byType[QUEEN];

    Bitboard occupied = (occupiedSquares(board) ^ squareBit(from)) | squareBit(to);
    // En passant: the destination is empty and the captured pawn keeps blocking its file.
    if (kind == MOVE_ENPASSANT) occupied ^= squareBit(board.enPassant);

    Bitboard attackers = allAttackersOf(board, to, occupied, diagonal, straight) & occupied;
    int colour = !us;

    while (true) {
        const Bitboard mine = attackers & board.byColour[colour];
        if (!mine) break;

        const int type = leastValuableType(board, mine);
        const Bitboard used = squareBit(lsb(mine & board.byType[type]));
        occupied ^= used;

        if (type == KING) {
            // The king may only capture last: with an enemy attacker left it must not take.
            attackers &= occupied;
            if (!(attackers & board.byColour[!colour])) colour = !colour;
            break;
        }

        // Sliders behind the piece just used join the exchange.
        if (type == PAWN || type == BISHOP || type == QUEEN) attackers |= bishopAttacks(to, occupied) & diagonal;
        if (type == ROOK || type == QUEEN) attackers |= rookAttacks(to, occupied) & straight;
        attackers &= occupied;

        colour = !colour;
        balance = -balance - 1 - SEEPieceValues[type];
        if (balance >= 0) break;
    }

    // The side that would have to capture next when the exchange stops is the loser.
    return colour != us;
}
