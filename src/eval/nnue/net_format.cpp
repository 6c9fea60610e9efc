// Reading and writing the network's file, byte by byte so that the layout is the same everywhere.
#include "eval/nnue/net_format.h"

#include <cstring>

namespace {

// Each byte is widened to uint32_t before its shift, as a byte promoted to int could reach the
// sign bit when shifted by 24. The bytes 0, 2, 0, 0 give 512 on any host, and p needs no
// alignment.
uint32_t readWord(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeWord(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Moves the caller's pointer on by two, so successive calls walk through the weights. The bytes
// 0xFF, 0xFF give -1.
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
    // The heads lie one after another in the file, so one flat loop covers them all: 8 * 2 * 512 =
    // 8192 weights at the default hidden size. p is this function's own copy, so the caller's
    // pointer stays put.
    for (int i = 0; i < NNUE_OUTPUT_BUCKETS * 2 * NNUE_HIDDEN; i++) {
        int w = readInt16(p);
        if (w > NNUE_OUTPUT_WEIGHT_LIMIT || w < -NNUE_OUTPUT_WEIGHT_LIMIT) return false;
    }
    return true;
}

// Both headerMatches and writeNet go by this table, so its order is the file's order.
constexpr uint32_t HeaderWords[NNUE_HEADER_WORDS] = {NNUE_VERSION, NNUE_INPUTS, NNUE_HIDDEN, NNUE_OUTPUT_BUCKETS,
                                                     NNUE_QA,      NNUE_QB,     NNUE_SCALE};

// Magic and shape of a file of at least NNUE_HEADER_BYTES, checked before the length so that a net
// of another version or shape is told apart from a cut or padded one.
bool headerMatches(const unsigned char* bytes) {
    if (std::memcmp(bytes, NNUE_MAGIC, 8) != 0) return false;
    for (size_t i = 0; i < NNUE_HEADER_WORDS; i++)
        if (readWord(bytes + 8 + 4 * i) != HeaderWords[i]) return false;
    return true;
}

}  // namespace

// The xor comes before the multiplication, which wraps modulo 2^64; changing either gives other
// hashes and existing files would be refused. No bytes at all give the starting constant.
uint64_t fnv1a64(const unsigned char* bytes, size_t length) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < length; i++) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The order of the checks matters: the first length test lets headerMatches read the header, the
// exact one lets the hash and the weights be read, and out is written only once nothing can fail.
NetReadStatus readNet(const unsigned char* bytes, size_t length, NetWeights& out) {
    if (length < NNUE_HEADER_BYTES) return NET_WRONG_SIZE;
    if (!headerMatches(bytes)) return NET_WRONG_HEADER;
    if (length != NNUE_FILE_BYTES) return NET_WRONG_SIZE;
    const size_t hashed = NNUE_HEADER_BYTES + NNUE_PAYLOAD_BYTES;
    uint64_t stored = 0;
    // The hash is stored low byte first, so it is gathered from its last byte down.
    for (int i = 7; i >= 0; i--) stored = stored << 8 | bytes[hashed + i];
    if (stored != fnv1a64(bytes, hashed)) return NET_WRONG_CHECKSUM;
    // A matching hash shows only that the bytes are as written, so the range needs its own test.
    if (!outputWeightsFit(bytes + NNUE_OUTPUT_WEIGHTS_OFFSET)) return NET_WEIGHT_OUT_OF_RANGE;

    readNetPayload(bytes + NNUE_HEADER_BYTES, out);
    return NET_OK;
}

// Must take the arrays in the order writeNet puts them.
void readNetPayload(const unsigned char* payload, NetWeights& out) {
    const unsigned char* p = payload;
    for (auto& row : out.featureWeights)
        for (int16_t& w : row) w = readInt16(p);
    for (int16_t& b : out.featureBias) b = readInt16(p);
    for (auto& head : out.outputWeights)
        for (int16_t& w : head) w = readInt16(p);
    for (int32_t& b : out.outputBias) {
        // Unlike readInt16, readWord leaves the pointer where it is.
        b = static_cast<int32_t>(readWord(p));
        p += 4;
    }
}

void writeNet(const NetWeights& net, unsigned char* out) {
    std::memcpy(out, NNUE_MAGIC, 8);
    for (size_t i = 0; i < NNUE_HEADER_WORDS; i++) writeWord(out + 8 + 4 * i, HeaderWords[i]);
    unsigned char* p = out + NNUE_HEADER_BYTES;
    for (const auto& row : net.featureWeights)
        for (int16_t w : row) writeInt16(p, w);
    for (int16_t b : net.featureBias) writeInt16(p, b);
    for (const auto& head : net.outputWeights)
        for (int16_t w : head) writeInt16(p, w);
    for (int32_t b : net.outputBias) {
        writeWord(p, static_cast<uint32_t>(b));
        p += 4;
    }
    // Comes last because it covers everything written so far; p now stands just past the payload,
    // where the hash belongs.
    uint64_t hash = fnv1a64(out, NNUE_HEADER_BYTES + NNUE_PAYLOAD_BYTES);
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
    // Reached only by a value outside the enumeration.
    return "unreadable";
}
