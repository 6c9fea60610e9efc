// Computing the accumulator from a whole board or from the one before a move, and the output layer
// on top of it.
#include "eval/nnue/accumulator.h"

#include "eval/nnue/net_kernels.h"
#include "eval/nnue/network.h"

std::atomic<uint64_t> NET_REFRESH_COUNT{0};

void refreshAccumulator(NetAccumulator& accumulator, const Board& board) {
    // Relaxed order is enough for a bare counter: the addition is atomic, but it orders no other
    // memory access between threads.
    NET_REFRESH_COUNT.fetch_add(1, std::memory_order_relaxed);
    for (int perspective = WHITE; perspective <= BLACK; perspective++) {
        // One row per occupied square, so 64 places suffice for any board.
        const int16_t* rows[64];
        int count = 0;
        for (Bitboard pieces = occupiedSquares(board); pieces;) {
            int square = popLsb(pieces);
            rows[count++] = netRow(NET, perspective, board.pieceAt[square], square);
        }
        // Starts from the feature bias and adds every piece's row, removing none, so the result
        // does not depend on an earlier accumulator.
        NET_KERNELS.updateRows(accumulator.values[perspective], NET.featureBias, rows, count, nullptr, 0);
    }
}

// Both perspectives change, since each has its own row for the same piece and square. The local
// arrays limit a change to two added and two removed pieces.
void applyNetChange(NetAccumulator& out, const NetAccumulator& in, const NetChange& change) {
    for (int perspective = WHITE; perspective <= BLACK; perspective++) {
        const int16_t* added[2];
        const int16_t* removed[2];
        for (int i = 0; i < change.addedCount; i++)
            added[i] = netRow(NET, perspective, change.addedPiece[i], change.addedSquare[i]);
        for (int i = 0; i < change.removedCount; i++)
            removed[i] = netRow(NET, perspective, change.removedPiece[i], change.removedSquare[i]);
        NET_KERNELS.updateRows(out.values[perspective], in.values[perspective], added, change.addedCount, removed,
                               change.removedCount);
    }
}

int netEvaluation(const NetWeights& net, const int16_t* us, const int16_t* them, int bucket) {
    int64_t sum = NET_KERNELS.outputSum(us, them, net.outputWeights[bucket]);
    // The first division brings the sum to the scale of the bias before they are added.
    // Multiplying by NNUE_SCALE ahead of the last division keeps the fraction that dividing first
    // would lose; both divisions truncate toward zero.
    int64_t scaled = (sum / NNUE_QA + net.outputBias[bucket]) * NNUE_SCALE / (NNUE_QA * NNUE_QB);
    return static_cast<int>(scaled);
}

int evaluateAccumulator(const NetAccumulator& accumulator, const Board& board) {
    const int us = board.sideToMove;
    // The side to move comes first, so the result is from its point of view.
    return netEvaluation(NET, accumulator.values[us], accumulator.values[us ^ 1], netOutputBucket(board));
}

int evaluateWithNet(const Board& board) {
    NetAccumulator accumulator;
    refreshAccumulator(accumulator, board);
    return evaluateAccumulator(accumulator, board);
}
