// Computing the accumulator from a whole board or from the one before a move, and the output layer
// on top of it.
#include "eval/nnue/accumulator.h"

#include <cstring>

#include "eval/nnue/net_kernels.h"
#include "eval/nnue/network.h"

// Fills the two halves of the hidden layer and turns them into a score. A half can be summed from
// all pieces (refreshAccumulator), brought up to date from a cached entry (refreshPerspective) or
// stepped on by the few rows of a move (applyNetChange). All three take their rows from the global
// NET and hand them to NET_KERNELS.updateRows. evaluateAccumulator then puts the side to move's
// half first and netEvaluation scales the output sum. Halves and cache entries are sums of NET's
// weights, so they go stale when NET changes.
std::atomic<uint64_t> NET_REFRESH_COUNT{0};

void refreshAccumulator(NetAccumulator& accumulator, const Board& board) {
    // Relaxed order is enough, as the count is a plain tally that publishes no other data.
    // refreshPerspective does not add to it.
    NET_REFRESH_COUNT.fetch_add(1, std::memory_order_relaxed);
    for (int perspective = WHITE; perspective <= BLACK; perspective++) {
        const NetPerspective view = netPerspectiveOf(NET, board, perspective);
        const int16_t* rows[64];
        int count = 0;
        for (Bitboard pieces = occupiedSquares(board); pieces;) {
            int square = popLsb(pieces);
            rows[count++] = netRow(NET, view, perspective, board.pieceAt[square], square);
        }
        NET_KERNELS.updateRows(accumulator.values[perspective], NET.featureBias, rows, count, nullptr, 0);
    }
}

void clearNetRefreshCache(NetRefreshCache& cache) {
    for (auto& perspective : cache.entries)
        for (NetCacheEntry& entry : perspective) {
            // An entry must hold the biases plus the rows of exactly the pieces it lists. Biases
            // with empty bitboards satisfy that, so the first refresh through an entry adds every
            // piece.
            std::memcpy(entry.values, NET.featureBias, sizeof entry.values);
            std::memset(entry.pieces, 0, sizeof entry.pieces);
        }
}

void refreshPerspective(int16_t* out, NetRefreshCache& cache, const Board& board, int perspective) {
    const NetPerspective view = netPerspectiveOf(NET, board, perspective);
    const int side = (view.squareFlip & 7) ? 1 : 0;
    // Each bucket has two slots, unmirrored then mirrored: firstRow 2304 with the mirror on gives
    // 2304 / 768 * 2 + 1 = 7. The sides need separate slots because the flip changes the row of
    // every piece.
    NetCacheEntry& entry = cache.entries[perspective][view.firstRow / NNUE_INPUTS * 2 + side];
    // At most 32 pieces leave and 32 arrive.
    const int16_t* added[32];
    const int16_t* removed[32];
    int addedCount = 0, removedCount = 0;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (int type = PAWN; type <= KING; type++) {
            const Bitboard now = piecesOf(board, colour, type), before = entry.pieces[colour][type];
            const int piece = makePiece(type, colour);
            // A knight gone from b1 to c3 since the entry was made gives one added and one removed
            // row; pieces that stayed cost nothing.
            for (Bitboard arrived = now & ~before; arrived && addedCount < 32;) {
                int square = popLsb(arrived);
                added[addedCount++] = netRow(NET, view, perspective, piece, square);
            }
            for (Bitboard left = before & ~now; left && removedCount < 32;) {
                int square = popLsb(left);
                removed[removedCount++] = netRow(NET, view, perspective, piece, square);
            }
            entry.pieces[colour][type] = now;
        }
    }
    NET_KERNELS.updateRows(entry.values, entry.values, added, addedCount, removed, removedCount);
    // The caller gets a copy, so later changes to its half leave the entry matching its piece
    // list.
    std::memcpy(out, entry.values, sizeof entry.values);
}

// `in` must have been computed under the same `view`; otherwise the rows subtracted here are not
// the ones once added. When kingMoveNeedsRefresh says the view changes, the half has to be
// recomputed instead.
void applyNetChange(int16_t* out, const int16_t* in, const NetChange& change, int perspective, NetPerspective view) {
    const int16_t* added[2];
    const int16_t* removed[2];
    for (int i = 0; i < change.addedCount; i++)
        added[i] = netRow(NET, view, perspective, change.addedPiece[i], change.addedSquare[i]);
    for (int i = 0; i < change.removedCount; i++)
        removed[i] = netRow(NET, view, perspective, change.removedPiece[i], change.removedSquare[i]);
    NET_KERNELS.updateRows(out, in, added, change.addedCount, removed, change.removedCount);
}

// Both halves in one loop, as every move of a net without king buckets needs them.
void applyNetChange(NetAccumulator& out, const NetAccumulator& in, const NetChange& change, const NetPerspective views[2]) {
    for (int perspective = WHITE; perspective <= BLACK; perspective++) {
        const int16_t* added[2];
        const int16_t* removed[2];
        for (int i = 0; i < change.addedCount; i++)
            added[i] = netRow(NET, views[perspective], perspective, change.addedPiece[i], change.addedSquare[i]);
        for (int i = 0; i < change.removedCount; i++)
            removed[i] = netRow(NET, views[perspective], perspective, change.removedPiece[i], change.removedSquare[i]);
        NET_KERNELS.updateRows(out.values[perspective], in.values[perspective], added, change.addedCount, removed,
                               change.removedCount);
    }
}

int netEvaluation(const NetWeights& net, const int16_t* us, const int16_t* them, int bucket) {
    int64_t sum = NET_KERNELS.outputSum(us, them, net.outputWeights[bucket]);
    // Multiplying before the last division keeps the fraction. One neuron clipped at 181 with
    // output weight 512 and no bias: 181 * 181 * 512 / 181 = 92672, times 400 / 92672 = 400
    // centipawns.
    int64_t scaled = (sum / NNUE_QA + net.outputBias[bucket]) * NNUE_SCALE / (NNUE_QA * NNUE_QB);
    return static_cast<int>(scaled);
}

// `board` must be the position the accumulator stands for, since its side to move orders the
// halves and its piece count picks the head.
int evaluateAccumulator(const NetAccumulator& accumulator, const Board& board) {
    const int us = board.sideToMove;
    return netEvaluation(NET, accumulator.values[us], accumulator.values[us ^ 1], netOutputBucket(board));
}

int evaluateWithNet(const Board& board) {
    NetAccumulator accumulator;
    refreshAccumulator(accumulator, board);
    return evaluateAccumulator(accumulator, board);
}
