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

// How `perspective` reads `board` in `net`: by its king's bucket and side of the board.
inline NetPerspective netPerspectiveOf(const NetWeights& net, const Board& board, int perspective) {
    if (net.kingBuckets == 0) return nnuePerspective(0, perspective, 0);
    const Bitboard king = piecesOf(board, perspective, KING);
    return nnuePerspective(net.kingBuckets, perspective, king ? lsb(king) : 0);
}

// The row a piece (colour and type in its code) on `square` adds to `perspective`'s half, read
// as `view` says.
inline const int16_t* netRow(const NetWeights& net, NetPerspective view, int perspective, int piece, int square) {
    return net.featureWeights[nnueInputRow(view, perspective, pieceColour(piece), pieceType(piece), square)];
}

// One perspective's accumulators of the last positions it was computed for, one for each king
// bucket and side of the board, with the pieces each was made from: a king that crosses into a
// bucket or to the other side needs only the rows of the pieces that differ from its entry. Each
// search thread keeps its own.
struct NetCacheEntry {
    alignas(64) int16_t values[NNUE_HIDDEN];
    Bitboard pieces[2][6];  // by colour and type
};

struct NetRefreshCache {
    NetCacheEntry entries[2][2 * NNUE_MAX_KING_BUCKETS];  // by perspective, then bucket and side
};

// Empties every entry (the biases and no piece), as a net is taken into use.
void clearNetRefreshCache(NetRefreshCache& cache);

// `perspective`'s half of the accumulator of `board`, through its entry in `cache`, which it
// brings up to date.
void refreshPerspective(int16_t* out, NetRefreshCache& cache, const Board& board, int perspective);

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

// out = in with the change's rows added and removed, for one perspective read as `view` or for
// both; out may be in.
void applyNetChange(int16_t* out, const int16_t* in, const NetChange& change, int perspective, NetPerspective view);
void applyNetChange(NetAccumulator& out, const NetAccumulator& in, const NetChange& change, const NetPerspective views[2]);

// Whether a move that took `perspective`'s own king from `from` to `to` changes how that
// perspective reads the board, so that its half must be computed again rather than updated.
inline bool kingMoveNeedsRefresh(const NetWeights& net, int perspective, int from, int to) {
    return net.kingBuckets && !(nnuePerspective(net.kingBuckets, perspective, from) ==
                                nnuePerspective(net.kingBuckets, perspective, to));
}

// The output head the net evaluates `board` with, by its number of pieces.
inline int netOutputBucket(const Board& board) { return nnueOutputBucket(popcount(occupiedSquares(board))); }

// The evaluation in centipawns of `net` for the side to move, from its accumulator half `us` and
// the other side's `them`, through output head `bucket`, exactly as the net's format defines it.
int netEvaluation(const NetWeights& net, const int16_t* us, const int16_t* them, int bucket);

// The net's evaluation in centipawns for the side to move of `board`, whose accumulator is given.
int evaluateAccumulator(const NetAccumulator& accumulator, const Board& board);

// The same from scratch, for tools and tests.
int evaluateWithNet(const Board& board);
