// Turns a net of the first file version (one output head) into the current one with that head in
// every output bucket, so that it evaluates every position exactly as before.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "eval/nnue/net_format.h"

namespace {

// The first version's file: magic, six words (version 1, inputs, hidden, QA, QB, scale), the
// feature rows, the feature bias, one head's output weights and bias, the FNV-1a hash.
constexpr uint32_t V1_HEADER_WORDS[6] = {1, NNUE_INPUTS, NNUE_HIDDEN, NNUE_QA, NNUE_QB, NNUE_SCALE};
constexpr size_t V1_HEADER_BYTES = 8 + 6 * 4;
constexpr size_t V1_PAYLOAD_BYTES = 2 * (size_t(NNUE_INPUTS) * NNUE_HIDDEN + NNUE_HIDDEN + 2 * NNUE_HIDDEN) + 4;
constexpr size_t V1_FILE_BYTES = V1_HEADER_BYTES + V1_PAYLOAD_BYTES + 8;

uint64_t littleEndian(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; i--) value = value << 8 | p[i];
    return value;
}

int16_t nextInt16(const unsigned char*& p) {
    int16_t v = static_cast<int16_t>(littleEndian(p, 2));
    p += 2;
    return v;
}

const char* problemOfV1(const std::vector<unsigned char>& image) {
    if (image.size() != V1_FILE_BYTES) return "is no version-1 net (wrong size)";
    if (std::memcmp(image.data(), NNUE_MAGIC, 8) != 0) return "is no version-1 net (wrong magic)";
    for (int i = 0; i < 6; i++)
        if (littleEndian(image.data() + 8 + 4 * i, 4) != V1_HEADER_WORDS[i]) return "is no version-1 net of this shape";
    const size_t hashed = V1_HEADER_BYTES + V1_PAYLOAD_BYTES;
    if (littleEndian(image.data() + hashed, 8) != fnv1a64(image.data(), hashed)) return "is damaged (wrong checksum)";
    return nullptr;
}

// The first version's weights, its one head copied into every bucket.
void readV1(const std::vector<unsigned char>& image, NetWeights& out) {
    const unsigned char* p = image.data() + V1_HEADER_BYTES;
    for (auto& row : out.featureWeights)
        for (int16_t& w : row) w = nextInt16(p);
    for (int16_t& b : out.featureBias) b = nextInt16(p);
    for (int16_t& w : out.outputWeights[0]) w = nextInt16(p);
    out.outputBias[0] = static_cast<int32_t>(littleEndian(p, 4));
    for (int bucket = 1; bucket < NNUE_OUTPUT_BUCKETS; bucket++) {
        std::memcpy(out.outputWeights[bucket], out.outputWeights[0], sizeof out.outputWeights[0]);
        out.outputBias[bucket] = out.outputBias[0];
    }
}

bool readFile(const char* path, std::vector<unsigned char>& out) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    unsigned char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.insert(out.end(), buffer, buffer + n);
    bool failed = std::ferror(file) != 0;
    return std::fclose(file) == 0 && !failed;
}

bool writeFile(const char* path, const std::vector<unsigned char>& image) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s VERSION1-NET OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> old;
    if (!readFile(argv[1], old)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    if (const char* problem = problemOfV1(old)) {
        std::fprintf(stderr, "%s %s\n", argv[1], problem);
        return 1;
    }
    auto net = std::make_unique<NetWeights>();
    readV1(old, *net);
    std::vector<unsigned char> image(NNUE_FILE_BYTES);
    writeNet(*net, image.data());
    // The engine's own reader has the last word (it also checks the output weights' limit).
    auto check = std::make_unique<NetWeights>();
    NetReadStatus status = readNet(image.data(), image.size(), *check);
    if (status != NET_OK) {
        std::fprintf(stderr, "%s: the converted net is refused (%s)\n", argv[1], netReadStatusText(status));
        return 1;
    }
    if (!writeFile(argv[2], image)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("wrote %s: %zu bytes, version %u, the one head of %s in all %d buckets\n", argv[2], image.size(),
                NNUE_VERSION, argv[1], NNUE_OUTPUT_BUCKETS);
    return 0;
}
