// Bringing the line's accumulators up to date from the moves on the thread's stacks.
#include "search/net_line.h"

#include "eval/nnue/network.h"

namespace {

// Inlined into the update loops, which run at every evaluation.
[[gnu::always_inline]] inline NetChange changeOf(Move move, int mover, int movedType, int captured) {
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
        case MOVE_ENPASSANT:
            addNetPiece(change, piece, to);
            removeNetPiece(change, captured, mover == WHITE ? to - 8 : to + 8);
            return change;
        case MOVE_PROMOTION: addNetPiece(change, makePiece(promotedType(move), mover), to); break;
        default: addNetPiece(change, piece, to); break;
    }
    if (captured != EMPTY) removeNetPiece(change, captured, to);
    return change;
}

}  // namespace

NetChange netChangeOf(Move move, int mover, int movedType, int captured) {
    return changeOf(move, mover, movedType, captured);
}

void startNetLine(SearchThread& thread) {
    refreshAccumulator(thread.netPlies[0].accumulator, thread.board);
    thread.netPlies[0].computed = NET_PLY_BOTH_HALVES;
    if (NET.kingBuckets) clearNetRefreshCache(thread.netCache);
}

namespace {

int perspectiveBit(int perspective) { return 1 << perspective; }

// Whether the move below `height` moved `perspective`'s own king across a bucket or to the other
// side of the board.
bool moveNeedsRefresh(const SearchThread& thread, int height, int mover, int perspective) {
    const Move move = thread.moveStack[height];
    if (mover != perspective || move == MOVE_NULL || thread.pieceStack[height] != KING) return false;
    const int from = fromSquare(move);
    const int to = kindOf(move) == MOVE_CASTLE ? castleSquares(from, toSquare(move)).kingTo : toSquare(move);
    return kingMoveNeedsRefresh(NET, perspective, from, to);
}

// One perspective's half at `height` in a net with king buckets: updated from the nearest ply
// below that holds it, unless the perspective's king changed bucket or side on the way, when it
// is computed through the thread's cache instead.
void bringHalfUpToDate(SearchThread& thread, int height, int perspective, NetPerspective view) {
    NetPly* plies = thread.netPlies;
    const int side = thread.board.sideToMove;
    int base = height;
    while (!(plies[base].computed & perspectiveBit(perspective))) {
        // Every ply flips the side to move, the null move too.
        if (moveNeedsRefresh(thread, base - 1, side ^ ((height - base + 1) & 1), perspective)) {
            refreshPerspective(plies[height].accumulator.values[perspective], thread.netCache, thread.board, perspective);
            plies[height].computed |= perspectiveBit(perspective);
            return;
        }
        base--;
    }
    for (int h = base; h < height; h++) {
        const int mover = side ^ ((height - h) & 1);
        NetChange change = changeOf(thread.moveStack[h], mover, thread.pieceStack[h], thread.undoStack[h].capturedPiece);
        applyNetChange(plies[h + 1].accumulator.values[perspective], plies[h].accumulator.values[perspective], change,
                       perspective, view);
        plies[h + 1].computed |= perspectiveBit(perspective);
    }
}

}  // namespace

const NetAccumulator& lineAccumulator(SearchThread& thread, int height) {
    NetPly* plies = thread.netPlies;
    if (NET.kingBuckets) {
        // Between the ply a half was last computed at and this one, the perspective reads the
        // board as it does here, or its half is computed afresh.
        for (int perspective = WHITE; perspective <= BLACK; perspective++)
            bringHalfUpToDate(thread, height, perspective, netPerspectiveOf(NET, thread.board, perspective));
        return plies[height].accumulator;
    }
    // Without king buckets every ply reads the board alike.
    constexpr NetPerspective views[2] = {nnuePerspective(0, WHITE, 0), nnuePerspective(0, BLACK, 0)};
    int base = height;
    while (base > 0 && plies[base].computed != NET_PLY_BOTH_HALVES) base--;
    for (int h = base; h < height; h++) {
        // Every ply flips the side to move, the null move too.
        int mover = thread.board.sideToMove ^ ((height - h) & 1);
        NetChange change = changeOf(thread.moveStack[h], mover, thread.pieceStack[h], thread.undoStack[h].capturedPiece);
        applyNetChange(plies[h + 1].accumulator, plies[h].accumulator, change, views);
        plies[h + 1].computed = NET_PLY_BOTH_HALVES;
    }
    return plies[height].accumulator;
}
