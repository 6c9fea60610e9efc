/*
 * Plays moves on a board and takes them back. applyMove saves the state that cannot be recomputed
 * cheaply, lets one of four functions chosen by the move's kind update the pieces, score and keys,
 * then passes the turn and finds the new checkers. revertMove copies the saved state back and
 * undoes only the piece placement, so it needs the same move and record, in last-in, first-out
 * order. Moves are made without a legality test: moveWasLegal answers that afterwards, on the
 * changed board.
 */
#include "moves/makemove.h"

#include <cstring>

#include "board/attacks.h"
#include "board/psqt.h"
#include "board/zobrist.h"

namespace {

// Keeps only the castling rooks inside mask and toggles the key of each one dropped, so the board
// key follows the rights. Rights already gone cause no second toggle.
void updateCastlingRights(Board& b, Bitboard mask) {
    Bitboard before = b.castlingRooks;
    b.castlingRooks &= mask;
    for (Bitboard changed = before ^ b.castlingRooks; changed;)
        b.key ^= ZobristCastleKeys[popLsb(changed)];
}

void applyNormalMove(Board& b, Move m, UndoRecord& undo) {
    int from = fromSquare(m), to = toSquare(m);
    int piece = b.pieceAt[from], captured = b.pieceAt[to];
    int us = b.sideToMove;
    Bitboard fromTo = squareBit(from) | squareBit(to);

    // Captures and pawn moves cannot be reversed, so they restart the count.
    b.fiftyMoveCount = (captured == EMPTY && pieceType(piece) != PAWN) ? b.fiftyMoveCount + 1 : 0;
    b.byType[pieceType(piece)] ^= fromTo;
    b.byColour[us] ^= fromTo;
    // This runs for quiet moves too, without a branch: EMPTY then toggles the slots its own type
    // and colour map to, and revertMove toggles them back.
    b.byType[pieceType(captured)] ^= squareBit(to);
    b.byColour[pieceColour(captured)] ^= squareBit(to);
    b.pieceAt[from] = EMPTY;
    b.pieceAt[to] = static_cast<uint8_t>(piece);
    undo.capturedPiece = captured;

    // Both ends matter: from covers a king or rook leaving home, to covers a rook captured on its
    // home square.
    updateCastlingRights(b, b.castlingMasks[from] & b.castlingMasks[to]);
    // The captured piece's terms are applied even when it is EMPTY, so the EMPTY rows of PSQT and
    // ZobristKeys have to be zero for score and key to stay right on quiet moves.
    b.psqtScore += PSQT[piece][to] - PSQT[piece][from] - PSQT[captured][to];
    b.key ^= ZobristKeys[piece][from] ^ ZobristKeys[piece][to] ^ ZobristKeys[captured][to] ^ ZobristTurnKey;
    // pawnKingKey follows pawns and kings alone, so other moves leave it unchanged and cached pawn
    // scores stay usable.
    if (pieceType(piece) == PAWN || pieceType(piece) == KING)
        b.pawnKingKey ^= ZobristKeys[piece][from] ^ ZobristKeys[piece][to];
    if (pieceType(captured) == PAWN) b.pawnKingKey ^= ZobristKeys[captured][to];

    // A double push sets the en-passant square only when an enemy pawn could take on it.
    if (pieceType(piece) == PAWN && (from ^ to) == 16) {
        Bitboard enemyPawns = piecesOf(b, 1 - us, PAWN);
        // The file masks drop bits that wrap round the board edge: h4 is 31, and one step up is
        // 32, which is a5 and no neighbour.
        Bitboard beside = ((squareBit(to) << 1) & ~Files[0]) | ((squareBit(to) >> 1) & ~Files[7]);
        if (enemyPawns & beside) {
            // The square stored is the one the pawn jumped over. Its key goes in here, while the
            // key of the previous en-passant square was already taken out in applyMove.
            b.enPassant = us == WHITE ? from + 8 : from - 8;
            b.key ^= ZobristEnpassKeys[fileOf(from)];
        }
    }
}

// A castling move names the rook's own square as its target, so nothing is captured there and the
// landing squares come from castleSquares.
void applyCastleMove(Board& b, Move m, UndoRecord& undo) {
    int kingFrom = fromSquare(m), rookFrom = toSquare(m);
    CastleSquares to = castleSquares(kingFrom, rookFrom);
    int us = b.sideToMove;
    int king = makePiece(KING, us), rook = makePiece(ROOK, us);

    b.fiftyMoveCount += 1;
    // XOR, not OR: a Chess960 king or rook may already stand on its destination.
    b.byType[KING] ^= squareBit(kingFrom) ^ squareBit(to.kingTo);
    // A piece that stays put cancels out: with the rook already on f1, both terms are the same bit
    // and the set does not change.
    b.byType[ROOK] ^= squareBit(rookFrom) ^ squareBit(to.rookTo);
    b.byColour[us] ^= squareBit(kingFrom) ^ squareBit(to.kingTo) ^ squareBit(rookFrom) ^ squareBit(to.rookTo);
    // Both origins are cleared before either landing square is written. With king f1 and rook g1
    // the two swap places, and clearing afterwards would erase them.
    b.pieceAt[kingFrom] = b.pieceAt[rookFrom] = EMPTY;
    b.pieceAt[to.kingTo] = static_cast<uint8_t>(king);
    b.pieceAt[to.rookTo] = static_cast<uint8_t>(rook);

    // The king's square alone is enough, since a king that moves gives up both of its rights.
    updateCastlingRights(b, b.castlingMasks[kingFrom]);
    b.psqtScore += PSQT[king][to.kingTo] - PSQT[king][kingFrom] + PSQT[rook][to.rookTo] - PSQT[rook][rookFrom];
    uint64_t kingKeys = ZobristKeys[king][kingFrom] ^ ZobristKeys[king][to.kingTo];
    b.pawnKingKey ^= kingKeys;
    b.key ^= kingKeys ^ ZobristKeys[rook][rookFrom] ^ ZobristKeys[rook][to.rookTo] ^ ZobristTurnKey;
    undo.capturedPiece = EMPTY;
}

void applyEnpassMove(Board& b, Move m, UndoRecord& undo) {
    int from = fromSquare(m), to = toSquare(m);
    int us = b.sideToMove, them = 1 - us;
    // The captured pawn stands one rank behind the target square, as seen by the capturing side.
    int victim = us == WHITE ? to - 8 : to + 8;
    int ourPawn = makePiece(PAWN, us), theirPawn = makePiece(PAWN, them);

    b.fiftyMoveCount = 0;
    b.byColour[us] ^= squareBit(from) | squareBit(to);
    b.byType[PAWN] ^= squareBit(from) | squareBit(to) | squareBit(victim);
    b.byColour[them] ^= squareBit(victim);
    b.pieceAt[from] = EMPTY;
    b.pieceAt[to] = static_cast<uint8_t>(ourPawn);
    b.pieceAt[victim] = EMPTY;
    // The target square was empty, so the victim is recorded explicitly; revertMove puts it back
    // on its own square, not on the target.
    undo.capturedPiece = theirPawn;

    b.psqtScore += PSQT[ourPawn][to] - PSQT[ourPawn][from] - PSQT[theirPawn][victim];
    uint64_t pawnKeys = ZobristKeys[ourPawn][from] ^ ZobristKeys[ourPawn][to] ^ ZobristKeys[theirPawn][victim];
    b.pawnKingKey ^= pawnKeys;
    b.key ^= pawnKeys ^ ZobristTurnKey;
}

void applyPromotionMove(Board& b, Move m, UndoRecord& undo) {
    int from = fromSquare(m), to = toSquare(m);
    int us = b.sideToMove;
    int pawn = b.pieceAt[from], captured = b.pieceAt[to];
    int promoted = makePiece(promotedType(m), us);

    b.fiftyMoveCount = 0;
    b.byType[PAWN] ^= squareBit(from);
    b.byType[promotedType(m)] ^= squareBit(to);
    b.byColour[us] ^= squareBit(from) | squareBit(to);
    b.byType[pieceType(captured)] ^= squareBit(to);
    b.byColour[pieceColour(captured)] ^= squareBit(to);
    b.pieceAt[from] = EMPTY;
    b.pieceAt[to] = static_cast<uint8_t>(promoted);
    undo.capturedPiece = captured;

    // The pawn starts one rank short of the last, away from any castling home square, so just the
    // target can cost a right, through a captured rook.
    updateCastlingRights(b, b.castlingMasks[to]);
    b.psqtScore += PSQT[promoted][to] - PSQT[pawn][from] - PSQT[captured][to];
    // The pawn leaves this key and nothing enters it: the new piece is no pawn or king, and no
    // pawn can be captured on the last rank.
    b.pawnKingKey ^= ZobristKeys[pawn][from];
    b.key ^= ZobristKeys[pawn][from] ^ ZobristKeys[promoted][to] ^ ZobristKeys[captured][to] ^ ZobristTurnKey;
}

using MakeStep = void (*)(Board&, Move, UndoRecord&);
// Indexed by the kind bits shifted down by 12, so the order must match the MOVE_ constants: 0x2000
// becomes 2, en passant.
constexpr MakeStep MakeSteps[4] = {applyNormalMove, applyCastleMove, applyEnpassMove, applyPromotionMove};

}  // namespace

void applyMove(Board& b, Move move, UndoRecord& undo) {
    // Copies key, pawnKingKey, checkers and castlingRooks in one go, which depends on both structs
    // laying them out alike. It has to come before the first key change.
    std::memcpy(&undo.key, &b.key, 4 * sizeof(uint64_t));
    undo.enPassant = b.enPassant;
    undo.fiftyMoveCount = b.fiftyMoveCount;
    undo.psqtScore = b.psqtScore;

    // The history receives the key of the position being left.
    b.keyHistory[b.historyLength++] = b.key;
    // Adds 1 only when side 1 has moved, which completes a full move.
    b.fullMoveNumber += b.sideToMove;
    if (b.enPassant != -1) b.key ^= ZobristEnpassKeys[fileOf(b.enPassant)];

    MakeSteps[kindOf(move) >> 12](b, move, undo);

    // An unchanged square is left over from the previous move and expires now. A fresh one cannot
    // equal it, because the two sides' double pushes skip squares on different ranks.
    if (b.enPassant == undo.enPassant) b.enPassant = -1;
    b.sideToMove ^= 1;
    // Taken after the turn has passed and the pieces have moved, so it holds the attackers of the
    // king now to move.
    b.checkers = attackersOf(b, kingSquare(b, b.sideToMove), 1 - b.sideToMove, occupiedSquares(b));
}

void revertMove(Board& b, Move move, const UndoRecord& undo) {
    std::memcpy(&b.key, &undo.key, 4 * sizeof(uint64_t));
    b.enPassant = undo.enPassant;
    b.fiftyMoveCount = undo.fiftyMoveCount;
    b.psqtScore = undo.psqtScore;
    b.historyLength--;
    // The turn goes back first, so that mover below is the side that made the move.
    b.sideToMove ^= 1;
    int mover = b.sideToMove;
    b.fullMoveNumber -= mover;

    int from = fromSquare(move), to = toSquare(move);
    int captured = undo.capturedPiece;
    switch (kindOf(move)) {
        case MOVE_NORMAL: {
            Bitboard fromTo = squareBit(from) | squareBit(to);
            // The piece is identified by the square it reached, so this must happen before
            // pieceAt[to] is overwritten with the captured piece.
            b.byType[pieceType(b.pieceAt[to])] ^= fromTo;
            b.byColour[mover] ^= fromTo;
            b.byType[pieceType(captured)] ^= squareBit(to);
            b.byColour[pieceColour(captured)] ^= squareBit(to);
            b.pieceAt[from] = b.pieceAt[to];
            b.pieceAt[to] = static_cast<uint8_t>(captured);
            break;
        }
        case MOVE_CASTLE: {
            CastleSquares dest = castleSquares(from, to);
            b.byType[KING] ^= squareBit(from) ^ squareBit(dest.kingTo);
            b.byType[ROOK] ^= squareBit(to) ^ squareBit(dest.rookTo);
            b.byColour[mover] ^= squareBit(from) ^ squareBit(dest.kingTo) ^ squareBit(to) ^ squareBit(dest.rookTo);
            // Landing squares are cleared before the origins are refilled, since in Chess960 they
            // can be the same squares.
            b.pieceAt[dest.kingTo] = b.pieceAt[dest.rookTo] = EMPTY;
            b.pieceAt[from] = static_cast<uint8_t>(makePiece(KING, mover));
            b.pieceAt[to] = static_cast<uint8_t>(makePiece(ROOK, mover));
            break;
        }
        case MOVE_ENPASSANT: {
            int victim = mover == WHITE ? to - 8 : to + 8;
            b.byColour[mover] ^= squareBit(from) | squareBit(to);
            b.byType[PAWN] ^= squareBit(from) | squareBit(to) | squareBit(victim);
            b.byColour[1 - mover] ^= squareBit(victim);
            b.pieceAt[from] = b.pieceAt[to];
            b.pieceAt[to] = EMPTY;
            b.pieceAt[victim] = static_cast<uint8_t>(captured);
            break;
        }
        // Promotions are the remaining kind: the piece on the target vanishes and a pawn returns
        // to the origin.
        default: {
            b.byType[PAWN] ^= squareBit(from);
            b.byType[promotedType(move)] ^= squareBit(to);
            b.byColour[mover] ^= squareBit(from) | squareBit(to);
            b.byType[pieceType(captured)] ^= squareBit(to);
            b.byColour[pieceColour(captured)] ^= squareBit(to);
            b.pieceAt[from] = static_cast<uint8_t>(makePiece(PAWN, mover));
            b.pieceAt[to] = static_cast<uint8_t>(captured);
            break;
        }
    }
}

// Passes the turn without moving a piece. Only the key, en-passant square and move count are
// saved, so the record suits unmakeNullMove and not revertMove. The side passing must not be in
// check, because checkers are neither saved nor recomputed.
void makeNullMove(Board& b, UndoRecord& undo) {
    undo.key = b.key;
    undo.enPassant = b.enPassant;
    undo.fiftyMoveCount = b.fiftyMoveCount;
    b.fiftyMoveCount += 1;
    int passer = b.sideToMove;
    b.sideToMove ^= 1;
    b.keyHistory[b.historyLength++] = b.key;
    b.key ^= ZobristTurnKey;
    b.fullMoveNumber += passer;
    if (b.enPassant != -1) {
        b.key ^= ZobristEnpassKeys[fileOf(b.enPassant)];
        b.enPassant = -1;
    }
}

void unmakeNullMove(Board& b, const UndoRecord& undo) {
    b.key = undo.key;
    b.enPassant = undo.enPassant;
    b.fiftyMoveCount = undo.fiftyMoveCount;
    // The position before a null move had no checkers, so zero is the value to restore.
    b.checkers = 0;
    b.sideToMove ^= 1;
    b.historyLength--;
    b.fullMoveNumber -= b.sideToMove;
}

bool moveWasLegal(const Board& b) {
    // The turn has already passed, so the mover is the side not to move.
    int mover = 1 - b.sideToMove;
    return attackersOf(b, kingSquare(b, mover), b.sideToMove, occupiedSquares(b)) == 0;
}

bool moveWasLegal(const Board& b, const UndoRecord& undo, Move move) {
    int mover = 1 - b.sideToMove;
    int ksq = kingSquare(b, mover);
    // These cases need the full test: a check that may still stand, a king on a new square, and
    // castling, whose target field is the rook's square and so need not match the king's.
    if (undo.checkers || toSquare(move) == ksq || kindOf(move) == MOVE_CASTLE) return moveWasLegal(b);
    Bitboard occ = occupiedSquares(b);
    Bitboard enemies = b.byColour[b.sideToMove];
    Bitboard diagonal = enemies & (b.byType[BISHOP] | b.byType[QUEEN]);
    Bitboard straight = enemies & (b.byType[ROOK] | b.byType[QUEEN]);
    // Looking outwards from the king finds the sliders that reach it. The occupancy is the one
    // after the move, so an en-passant capture that takes two pawns off one rank is covered as
    // well.
    return !(bishopAttacks(ksq, occ) & diagonal) && !(rookAttacks(ksq, occ) & straight);
}
