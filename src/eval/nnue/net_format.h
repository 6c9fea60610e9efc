// The network's shape, its quantisation and its file: one reader and one writer for the engine, the
// trainer and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/bitboard.h"
#include "board/piece.h"

// 768 piece-on-square inputs (own/their colour x type x square) feed a hidden layer of
// NNUE_HIDDEN neurons per perspective, activated by the squared clipped line, then one of
// NNUE_OUTPUT_BUCKETS output heads, chosen by the number of pieces on the board.
constexpr int NNUE_INPUTS = 768;
// The hidden size is chosen at build time (-DMORVANE_NNUE_HIDDEN=256 in CMAKE_CXX_FLAGS, for
// example); a program reads only nets of its own size, so the built-in net must match it.
#if defined(MORVANE_NNUE_HIDDEN)
constexpr int NNUE_HIDDEN = MORVANE_NNUE_HIDDEN;
#else
constexpr int NNUE_HIDDEN = 512;
#endif
// The vector paths sum the rows in chunks of 128 values.
static_assert(NNUE_HIDDEN > 0 && NNUE_HIDDEN % 128 == 0, "the hidden layer is a whole number of 128-value chunks");
constexpr int NNUE_OUTPUT_BUCKETS = 8;
// Hidden weights and biases are stored times QA, output weights times QB, the output bias times
// QA * QB. QA = 181 keeps a clipped value's square inside 16 bits (181^2 < 2^15); QB = 512 rounds
// an output weight to 1/1024 at worst (the earlier 64 cost more than all the feature weights'
// rounding together).
constexpr int NNUE_QA = 181;
constexpr int NNUE_QB = 512;
// One unit of the float network's output is this many centipawns.
constexpr int NNUE_SCALE = 400;
// The evaluation for the side to move, us, with acc[p][i] = featureBias[i] + the sum of
// featureWeights[f][i] over the features f of perspective p, and a(x) = clamp(x, 0, QA)^2:
//   sum = sum_i a(acc[us][i]) * outputWeights[b][i] + a(acc[them][i]) * outputWeights[b][HIDDEN + i]
//   eval = (sum / QA + outputBias[b]) * SCALE / (QA * QB)
// with b the output head of the board's piece count (nnueOutputBucket), in 64 bits (exact for any
// hidden size), C++ division (towards zero).
// The float network it stands for: clamp(x, 0, 1)^2 and output weights times 1, in units of SCALE.
// A net with an output weight, in any head, beyond NNUE_OUTPUT_WEIGHT_LIMIT in size is refused.
constexpr int NNUE_OUTPUT_WEIGHT_LIMIT = 1016;
// A clipped value squared fits 16 bits (QA^2 < 2^15), so the vector paths multiply squares by
// weights two at a time into 32-bit lanes; this many such pairs fit one lane, which the paths
// then widen to 64 bits.
constexpr int64_t NNUE_OUTPUT_PAIRS_IN_32_BITS =
    INT32_MAX / (2 * int64_t{NNUE_QA} * NNUE_QA * NNUE_OUTPUT_WEIGHT_LIMIT);
static_assert(NNUE_QA * NNUE_QA <= INT16_MAX && NNUE_OUTPUT_PAIRS_IN_32_BITS >= 1);

constexpr char NNUE_MAGIC[8] = {'M', 'R', 'V', 'N', 'N', 'U', 'E', '1'};
// Version 3: output weights times 512 (version 2 had 64, version 1 also one head only), one set
// of input rows. Version 4: the same with king buckets, their count an eighth header word.
constexpr uint32_t NNUE_VERSION = 3;
constexpr uint32_t NNUE_BUCKETED_VERSION = 4;

// The output head of a board with `pieceCount` pieces, kings included: 2..5 pieces use head 0,
// 6..9 head 1, .. 30..32 head 7. Every position has 2 to 32 pieces; fewer (only a damaged
// training record has them) fall to head 0.
constexpr int nnueOutputBucket(int pieceCount) { return (pieceCount - 2) / 4; }
static_assert(nnueOutputBucket(2) == 0 && nnueOutputBucket(32) == NNUE_OUTPUT_BUCKETS - 1);

// A net may split each perspective's inputs by the square of that perspective's own king into
// king buckets, each with its own 768 rows; 0 buckets is the net of one set of rows. Seen from a
// bucketed perspective the board is mirrored left to right while its king stands on files e-h, so
// that the king is always on files a-d.
constexpr int NNUE_MAX_KING_BUCKETS = 8;

// The bucket of a king on each square of files a-d, from its own side (rank 1 first, four squares
// a rank), for each king bucket count a net may have; nullptr for a count the program does not
// know. Buckets are finest where the king spends most of the game.
inline constexpr uint8_t NNUE_KING_BUCKETS_4[32] = {
    0, 0, 1, 1,  2, 2, 2, 2,  3, 3, 3, 3,  3, 3, 3, 3,
    3, 3, 3, 3,  3, 3, 3, 3,  3, 3, 3, 3,  3, 3, 3, 3,
};
inline constexpr uint8_t NNUE_KING_BUCKETS_8[32] = {
    0, 1, 2, 3,  4, 4, 5, 5,  6, 6, 6, 6,  6, 6, 6, 6,
    7, 7, 7, 7,  7, 7, 7, 7,  7, 7, 7, 7,  7, 7, 7, 7,
};
constexpr const uint8_t* nnueKingBucketLayout(int kingBuckets) {
    return kingBuckets == 4 ? NNUE_KING_BUCKETS_4 : kingBuckets == 8 ? NNUE_KING_BUCKETS_8 : nullptr;
}
// Whether a file's king bucket count is one this program reads.
constexpr bool nnueKnownKingBuckets(uint32_t kingBuckets) {
    return kingBuckets <= NNUE_MAX_KING_BUCKETS && nnueKingBucketLayout(int(kingBuckets));
}

// How a perspective reads the board: the first input row of its king's bucket and the flip
// applied to every square (top to bottom for Black, left to right while a bucketed perspective's
// king is on files e-h). A move that changes either needs the perspective recomputed.
struct NetPerspective {
    int firstRow;
    int squareFlip;
};

constexpr bool operator==(NetPerspective a, NetPerspective b) {
    return a.firstRow == b.firstRow && a.squareFlip == b.squareFlip;
}

// `kingBuckets` must be 0 or a count with a layout.
constexpr NetPerspective nnuePerspective(int kingBuckets, int perspective, int kingSquare) {
    int flip = perspective == WHITE ? 0 : 56;
    if (kingBuckets == 0) return {0, flip};
    int king = kingSquare ^ flip;
    if (king & 4) {
        flip ^= 7;
        king ^= 7;
    }
    return {NNUE_INPUTS * nnueKingBucketLayout(kingBuckets)[(king >> 3) * 4 + (king & 7)], flip};
}

// The input row of a piece seen from `perspective`: the pieces of the perspective's own colour
// come first.
constexpr int nnueInputRow(NetPerspective view, int perspective, int colour, int type, int square) {
    return view.firstRow + (colour == perspective ? 0 : 384) + type * 64 + (square ^ view.squareFlip);
}

// The row in a net without king buckets.
constexpr int nnueFeature(int perspective, int colour, int type, int square) {
    return nnueInputRow({0, perspective == WHITE ? 0 : 56}, perspective, colour, type, square);
}

// The input rows of a net with `kingBuckets` buckets (0: one set).
constexpr int nnueInputRows(int kingBuckets) { return NNUE_INPUTS * (kingBuckets ? kingBuckets : 1); }

// The quantised weights in the order the file holds them.
struct NetWeights {
    // The first nnueInputRows(kingBuckets) rows are the net's; the rest are never read (and
    // never touched, so a net of one set of rows keeps the memory of one).
    alignas(64) int16_t featureWeights[NNUE_MAX_KING_BUCKETS * NNUE_INPUTS][NNUE_HIDDEN];
    alignas(64) int16_t featureBias[NNUE_HIDDEN];
    // One head a bucket. The first half weighs the side to move's accumulator, the second half
    // the other side's.
    alignas(64) int16_t outputWeights[NNUE_OUTPUT_BUCKETS][2 * NNUE_HIDDEN];
    int32_t outputBias[NNUE_OUTPUT_BUCKETS];
    int32_t kingBuckets;  // 0, or a count nnueKingBucketLayout knows
};

// The file: magic, then seven little-endian 32-bit words (version, inputs, hidden, output buckets,
// QA, QB, scale) and for version 4 an eighth (king buckets), the weights as above without padding
// (the net's feature rows, feature bias, the output weights head by head, the output biases head
// by head), then the FNV-1a 64-bit hash of every byte before it. The sizes below are version 3's.
constexpr size_t NNUE_HEADER_WORDS = 7;
constexpr size_t NNUE_HEADER_BYTES = 8 + NNUE_HEADER_WORDS * 4;
constexpr size_t NNUE_OUTPUT_WEIGHTS_OFFSET =
    NNUE_HEADER_BYTES + 2 * (size_t(NNUE_INPUTS) * NNUE_HIDDEN + NNUE_HIDDEN);
constexpr size_t NNUE_PAYLOAD_BYTES = 2 * (size_t(NNUE_INPUTS) * NNUE_HIDDEN + NNUE_HIDDEN) +
                                      NNUE_OUTPUT_BUCKETS * (2 * 2 * NNUE_HIDDEN + 4);
constexpr size_t NNUE_FILE_BYTES = NNUE_HEADER_BYTES + NNUE_PAYLOAD_BYTES + 8;

// The same for a net of `kingBuckets` buckets (0: version 3).
constexpr size_t netHeaderBytes(int kingBuckets) { return NNUE_HEADER_BYTES + (kingBuckets ? 4 : 0); }
// `hidden` other than the program's own serves the tools that convert nets of another width.
constexpr size_t netPayloadBytes(int kingBuckets, size_t hidden = NNUE_HIDDEN) {
    return 2 * (size_t(nnueInputRows(kingBuckets)) * hidden + hidden) + NNUE_OUTPUT_BUCKETS * (2 * 2 * hidden + 4);
}
static_assert(netPayloadBytes(0) == NNUE_PAYLOAD_BYTES);
constexpr size_t netFileBytes(int kingBuckets) { return netHeaderBytes(kingBuckets) + netPayloadBytes(kingBuckets) + 8; }
static_assert(netFileBytes(0) == NNUE_FILE_BYTES);

enum NetReadStatus { NET_OK = 0, NET_WRONG_SIZE, NET_WRONG_HEADER, NET_WRONG_CHECKSUM, NET_WEIGHT_OUT_OF_RANGE };

uint64_t fnv1a64(const unsigned char* bytes, size_t length);

// Reads a net from `length` bytes of file image into `out`; out is untouched unless NET_OK. A file
// of another version or shape is NET_WRONG_HEADER whatever its length.
NetReadStatus readNet(const unsigned char* bytes, size_t length, NetWeights& out);
// What a header refused by readNet holds that this program does not read, such as "wrong header:
// hidden 768, not 512", into `out` (at most `size` bytes with its end).
void describeNetHeader(const unsigned char* bytes, size_t length, char* out, size_t size);
// Reads the weights as the file lays them out after its header (netPayloadBytes(out.kingBuckets)),
// unchecked, for the bucket count already in `out`.
void readNetPayload(const unsigned char* payload, NetWeights& out);
// Writes the file image of `net` into `out` (netFileBytes(net.kingBuckets) bytes).
void writeNet(const NetWeights& net, unsigned char* out);
// A short text for a status, for "info string" lines and tool messages.
const char* netReadStatusText(NetReadStatus status);
