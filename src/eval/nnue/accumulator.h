// The network's hidden layer before activation, one half per perspective, and the evaluation it
// gives.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "eval/nnue/net_format.h"

struct NetAccumulator {
    alignas(64) int16_t values[2][NNUE_HIDDEN];  // by perspective, WHITE then BLACK
};

// How many accumulators were computed from a whole board; a search computes only its root's.
extern std::atomic<uint64_t> NET_REFRESH_COUNT;

// The accumulator of `board` from scratch: the biases and the row of every piece.
void refreshAccumulator(NetAccumulator& accumulator, const Board& board);

// The row a piece (colour and type in its code) on `square` adds to `perspective`'s half.
inline const int16_t* netRow(const NetWeights& net, int perspective, int piece, int square) {
    return net.featureWeights[nnueFeature(perspective, pieceColour(piece), pieceType(piece), square)];
}

// What a move does to the accumulator: it adds at most two pieces (castling: king and rook) and
// removes at most two (a capture: the mover and its victim; castling: king and rook).
struct NetChange {
    uint8_t addedPiece[2], addedSquare[2];
    uint8_t removedPiece[2], removedSquare[2];
    uint8_t addedCount, removedCount;
};

inline void addNetPiece(NetChange& change, int piece, int square) {
    change.addedPiece[change.addedCount] = static_cast<uint8_t>(piece);
    change.addedSquare[change.addedCount++] = static_cast<uint8_t>(square);
}

inline void removeNetPiece(NetChange& change, int piece, int square) {
    change.removedPiece[change.removedCount] = static_cast<uint8_t>(piece);
    change.removedSquare[change.removedCount++] = static_cast<uint8_t>(square);
}

// out = in with the change's rows added and removed, for both perspectives; out may be in.
void applyNetChange(NetAccumulator& out, const NetAccumulator& in, const NetChange& change);

// The output head the net evaluates `board` with, by its number of pieces.
inline int netOutputBucket(const Board& board) { return nnueOutputBucket(popcount(occupiedSquares(board))); }

// The evaluation in centipawns of `net` for the side to move, from its accumulator half `us` and
// the other side's `them`, through output head `bucket`, exactly as the net's format defines it.
int netEvaluation(const NetWeights& net, const int16_t* us, const int16_t* them, int bucket);

// The net's evaluation in centipawns for the side to move of `board`, whose accumulator is given.
int evaluateAccumulator(const NetAccumulator& accumulator, const Board& board);

// The same from scratch, for tools and tests.
int evaluateWithNet(const Board& board);
