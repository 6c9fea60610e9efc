// Bringing the line's accumulators up to date from the moves on the thread's stacks.
#include "search/net_line.h"

// The origin square is cleared first for every kind of move; the kind then decides what lands
// where.
NetChange netChangeOf(Move move, int mover, int movedType, int captured) {
    NetChange change{};
    if (move == MOVE_NULL) return change;
    const int from = fromSquare(move), to = toSquare(move);
    const int piece = makePiece(movedType, mover);
    removeNetPiece(change, piece, from);
    switch (kindOf(move)) {
        case MOVE_CASTLE: {
            // Stored as king takes own rook.
            CastleSquares squares = castleSquares(from, to);
            const int rook = makePiece(ROOK, mover);
            addNetPiece(change, piece, squares.kingTo);
            removeNetPiece(change, rook, to);
            addNetPiece(change, rook, squares.rookTo);
            return change;
        }
        // The captured pawn stands behind the target square: White landing on 44 removes the pawn
        // on 36.
        case MOVE_ENPASSANT:
            addNetPiece(change, piece, to);
            removeNetPiece(change, captured, mover == WHITE ? to - 8 : to + 8);
            return change;
        case MOVE_PROMOTION: addNetPiece(change, makePiece(promotedType(move), mover), to); break;
        default: addNetPiece(change, piece, to); break;
    }
    // Castling and en passant have already returned, as neither captures on `to`; capturing
    // promotions do reach this.
    if (captured != EMPTY) removeNetPiece(change, captured, to);
    return change;
}

// Must run while the board still holds the root, before any lineAccumulator call of the search.
void startNetLine(SearchThread& thread) {
    refreshAccumulator(thread.netPlies[0].accumulator, thread.board);
    thread.netPlies[0].computed = 1;
}

const NetAccumulator& lineAccumulator(SearchThread& thread, int height) {
    NetPly* plies = thread.netPlies;
    // The walk down stops at ply 0 without testing its flag, so the root must already be computed.
    int base = height;
    while (base > 0 && !plies[base].computed) base--;
    // Runs upward because each ply builds on the one below. With height 5, h = 4 gives the
    // opponent of the side to move, h = 3 that side itself.
    for (int h = base; h < height; h++) {
        // Every ply flips the side to move, the null move too.
        int mover = thread.board.sideToMove ^ ((height - h) & 1);
        NetChange change = netChangeOf(thread.moveStack[h], mover, thread.pieceStack[h],
                                       thread.undoStack[h].capturedPiece);
        applyNetChange(plies[h + 1].accumulator, plies[h].accumulator, change);
        plies[h + 1].computed = 1;
    }
    return plies[height].accumulator;
}
