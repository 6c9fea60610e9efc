// Reading and writing the network's file, byte by byte so that the layout is the same everywhere.
#include "eval/nnue/net_format.h"

#include <cstdio>
#include <cstring>

namespace {

// Converts a net between its file image and NetWeights, assembling each number from single bytes
// so that the host's byte order and padding play no part. readNet checks header, length, checksum
// and output weight range in that order, and only then lets readNetPayload fill the result.
// writeNet lays out the same fields in the same order and seals them with the hash, so the two
// must change together. describeNetHeader repeats the header comparison to put the first mismatch
// into words.
uint32_t readWord(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeWord(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Takes the pointer by reference and moves it on two bytes, so successive calls walk the file;
// readWord leaves its pointer alone. The bytes 08 FC make 0xFC08, which is -1016.
int16_t readInt16(const unsigned char*& p) {
    int16_t v = static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
    p += 2;
    return v;
}

void writeInt16(unsigned char*& p, int16_t v) {
    p[0] = static_cast<unsigned char>(uint16_t(v));
    p[1] = static_cast<unsigned char>(uint16_t(v) >> 8);
    p += 2;
}

// The output sum stays inside 32 bits only for output weights within the limit, in every head.
bool outputWeightsFit(const unsigned char* p) {
    // Runs over all heads as one flat array, 8 * 2 * 512 = 8192 weights at the default hidden
    // size. The caller must already know that many bytes are there.
    for (int i = 0; i < NNUE_OUTPUT_BUCKETS * 2 * NNUE_HIDDEN; i++) {
        int w = readInt16(p);
        if (w > NNUE_OUTPUT_WEIGHT_LIMIT || w < -NNUE_OUTPUT_WEIGHT_LIMIT) return false;
    }
    return true;
}

// The header words after the version that every version this program reads shares.
constexpr uint32_t ShapeWords[NNUE_HEADER_WORDS - 1] = {NNUE_INPUTS, NNUE_HIDDEN, NNUE_OUTPUT_BUCKETS,
                                                        NNUE_QA,     NNUE_QB,     NNUE_SCALE};
// Parallel to ShapeWords: entry i - 1 names header word i, so both lists must keep the file's
// order.
constexpr const char* ShapeWordNames[NNUE_HEADER_WORDS - 1] = {"inputs", "hidden", "output buckets",
                                                               "QA",     "QB",     "scale"};

// Word 0 is the version at byte 8, and word 7, the king bucket count of version 4, is at byte 36.
// No length check here: reading word 7 needs 40 bytes.
uint32_t headerWord(const unsigned char* bytes, size_t i) { return readWord(bytes + 8 + 4 * i); }

// The king buckets of a file whose magic, version and shape this program reads, or -1. Checked
// before the length so that a net of another version or shape is told apart from a cut or
// padded one.
int readableKingBuckets(const unsigned char* bytes, size_t length) {
    if (length < NNUE_HEADER_BYTES || std::memcmp(bytes, NNUE_MAGIC, 8) != 0) return -1;
    for (size_t i = 1; i < NNUE_HEADER_WORDS; i++)
        if (headerWord(bytes, i) != ShapeWords[i - 1]) return -1;
    const uint32_t version = headerWord(bytes, 0);
    if (version == NNUE_VERSION) return 0;
    // The longer header is checked before word 7 is read, as the test above guarantees only 36
    // bytes.
    if (version != NNUE_BUCKETED_VERSION || length < netHeaderBytes(1)) return -1;
    const uint32_t kingBuckets = headerWord(bytes, NNUE_HEADER_WORDS);
    // A bucketed file must state 4 or 8; a count of 0 has no layout and is refused, leaving
    // version 3 as the one form for a single set of rows.
    return nnueKnownKingBuckets(kingBuckets) ? int(kingBuckets) : -1;
}

}  // namespace

uint64_t fnv1a64(const unsigned char* bytes, size_t length) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < length; i++) {
        // The xor comes before the multiplication, which wraps modulo 2^64. Swapping the two would
        // give other hashes and make existing files fail their checksum.
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

NetReadStatus readNet(const unsigned char* bytes, size_t length, NetWeights& out) {
    if (length < NNUE_HEADER_BYTES) return NET_WRONG_SIZE;
    const int kingBuckets = readableKingBuckets(bytes, length);
    // A version 4 file of 36 to 39 bytes ends before its bucket count, so it is reported as cut
    // short rather than as a foreign header.
    if (kingBuckets < 0) return length < netHeaderBytes(1) && headerWord(bytes, 0) == NNUE_BUCKETED_VERSION ? NET_WRONG_SIZE : NET_WRONG_HEADER;
    if (length != netFileBytes(kingBuckets)) return NET_WRONG_SIZE;
    const size_t hashed = netHeaderBytes(kingBuckets) + netPayloadBytes(kingBuckets);
    uint64_t stored = 0;
    // The exact length test above guarantees these eight bytes. They are stored lowest first, so
    // the loop starts from the last.
    for (int i = 7; i >= 0; i--) stored = stored << 8 | bytes[hashed + i];
    if (stored != fnv1a64(bytes, hashed)) return NET_WRONG_CHECKSUM;
    // Counts back from the end of the payload, where the heads and their biases lie: 8 * (2 * 2 *
    // 512 + 4) = 16416 bytes at the default hidden size, whatever the number of king buckets.
    const size_t outputWeightsAt = hashed - NNUE_OUTPUT_BUCKETS * (2 * 2 * NNUE_HIDDEN + 4);
    if (!outputWeightsFit(bytes + outputWeightsAt)) return NET_WEIGHT_OUT_OF_RANGE;

    // Must be set before readNetPayload, which takes its number of feature rows from it. Nothing
    // in `out` is written before this point, so a refused file leaves the old net whole.
    out.kingBuckets = kingBuckets;
    readNetPayload(bytes + netHeaderBytes(kingBuckets), out);
    return NET_OK;
}

void describeNetHeader(const unsigned char* bytes, size_t length, char* out, size_t size) {
    if (length < NNUE_HEADER_BYTES || std::memcmp(bytes, NNUE_MAGIC, 8) != 0) {
        std::snprintf(out, size, "wrong header");
        return;
    }
    const uint32_t version = headerWord(bytes, 0);
    if (version != NNUE_VERSION && version != NNUE_BUCKETED_VERSION) {
        std::snprintf(out, size, "wrong header: version %u, not %u or %u", version, NNUE_VERSION, NNUE_BUCKETED_VERSION);
        return;
    }
    // Only the first differing word is reported: a file with hidden size 256 read by a 512 program
    // gives "wrong header: hidden 256, not 512".
    for (size_t i = 1; i < NNUE_HEADER_WORDS; i++) {
        if (headerWord(bytes, i) != ShapeWords[i - 1]) {
            std::snprintf(out, size, "wrong header: %s %u, not %u", ShapeWordNames[i - 1], headerWord(bytes, i),
                          ShapeWords[i - 1]);
            return;
        }
    }
    if (version == NNUE_BUCKETED_VERSION && length >= netHeaderBytes(1) && !nnueKnownKingBuckets(headerWord(bytes, NNUE_HEADER_WORDS))) {
        std::snprintf(out, size, "wrong header: king buckets %u, not 4 or 8", headerWord(bytes, NNUE_HEADER_WORDS));
        return;
    }
    std::snprintf(out, size, "wrong header");
}

void readNetPayload(const unsigned char* payload, NetWeights& out) {
    const unsigned char* p = payload;
    // Rows past this count are left untouched, and the biases follow directly after the last row
    // read.
    const int rows = nnueInputRows(out.kingBuckets);
    for (int row = 0; row < rows; row++)
        for (int16_t& w : out.featureWeights[row]) w = readInt16(p);
    for (int16_t& b : out.featureBias) b = readInt16(p);
    for (auto& head : out.outputWeights)
        for (int16_t& w : head) w = readInt16(p);
    for (int32_t& b : out.outputBias) {
        b = static_cast<int32_t>(readWord(p));
        p += 4;
    }
}

void writeNet(const NetWeights& net, unsigned char* out) {
    std::memcpy(out, NNUE_MAGIC, 8);
    // The bucket count alone decides the version, and with it whether the eighth header word is
    // written.
    writeWord(out + 8, net.kingBuckets ? NNUE_BUCKETED_VERSION : NNUE_VERSION);
    for (size_t i = 1; i < NNUE_HEADER_WORDS; i++) writeWord(out + 8 + 4 * i, ShapeWords[i - 1]);
    if (net.kingBuckets) writeWord(out + NNUE_HEADER_BYTES, static_cast<uint32_t>(net.kingBuckets));
    unsigned char* p = out + netHeaderBytes(net.kingBuckets);
    const int rows = nnueInputRows(net.kingBuckets);
    for (int row = 0; row < rows; row++)
        for (int16_t w : net.featureWeights[row]) writeInt16(p, w);
    for (int16_t b : net.featureBias) writeInt16(p, b);
    for (const auto& head : net.outputWeights)
        for (int16_t w : head) writeInt16(p, w);
    for (int32_t b : net.outputBias) {
        writeWord(p, static_cast<uint32_t>(b));
        p += 4;
    }
    // Computed last, since it covers the header and all weights; `p` now stands just past the
    // payload, where the hash belongs.
    uint64_t hash = fnv1a64(out, netHeaderBytes(net.kingBuckets) + netPayloadBytes(net.kingBuckets));
    for (int i = 0; i < 8; i++) p[i] = static_cast<unsigned char>(hash >> (8 * i));
}

const char* netReadStatusText(NetReadStatus status) {
    switch (status) {
        case NET_OK: return "ok";
        case NET_WRONG_SIZE: return "wrong size";
        case NET_WRONG_HEADER: return "wrong header";
        case NET_WRONG_CHECKSUM: return "wrong checksum";
        case NET_WEIGHT_OUT_OF_RANGE: return "output weight out of range";
    }
    // Reached only for a value outside the enumerators above.
    return "unreadable";
}
