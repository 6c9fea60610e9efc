// Turns a net of an earlier file version into the current one: a first-version net's one output
// head goes into every output bucket, and the output weights and biases of both earlier versions
// (stored times 64) are scaled to the current QB, so that the net evaluates every position as
// before, up to the rounding of the last division (a centipawn, rarely).
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "eval/nnue/net_format.h"
#include "nets/net_image.h"

namespace {

constexpr int OLD_QB = 64;
constexpr int QB_FACTOR = NNUE_QB / OLD_QB;
static_assert(NNUE_QB % OLD_QB == 0 && 127 * QB_FACTOR <= NNUE_OUTPUT_WEIGHT_LIMIT,
              "the earlier output weights scale exactly into the current ones");

// The first version's file: magic, six words (version 1, inputs, hidden, QA, QB, scale), the
// feature rows, the feature bias, one head's output weights and bias, the FNV-1a hash.
constexpr uint32_t V1_HEADER_WORDS[6] = {1, NNUE_INPUTS, NNUE_HIDDEN, NNUE_QA, OLD_QB, NNUE_SCALE};
constexpr size_t V1_HEADER_BYTES = 8 + 6 * 4;
constexpr size_t V1_PAYLOAD_BYTES = 2 * (size_t(NNUE_INPUTS) * NNUE_HIDDEN + NNUE_HIDDEN + 2 * NNUE_HIDDEN) + 4;
constexpr size_t V1_FILE_BYTES = V1_HEADER_BYTES + V1_PAYLOAD_BYTES + 8;
// The second version's file is laid out as the current one, with QB = 64.
constexpr uint32_t V2_HEADER_WORDS[NNUE_HEADER_WORDS] = {2, NNUE_INPUTS, NNUE_HIDDEN, NNUE_OUTPUT_BUCKETS,
                                                        NNUE_QA, OLD_QB, NNUE_SCALE};

// The version of an earlier net of this shape in `image` (1 or 2), or 0 with the problem in `why`.
int earlierVersion(const std::vector<unsigned char>& image, const char** why) {
    *why = "is no earlier net of this shape";
    if (image.size() < NNUE_HEADER_BYTES || std::memcmp(image.data(), NNUE_MAGIC, 8) != 0) return 0;
    const uint32_t version = static_cast<uint32_t>(littleEndian(image.data() + 8, 4));
    if (version != 1 && version != 2) return 0;
    const uint32_t* words = version == 1 ? V1_HEADER_WORDS : V2_HEADER_WORDS;
    const size_t wordCount = version == 1 ? 6 : NNUE_HEADER_WORDS;
    const size_t fileBytes = version == 1 ? V1_FILE_BYTES : NNUE_FILE_BYTES;
    for (size_t i = 0; i < wordCount; i++)
        if (littleEndian(image.data() + 8 + 4 * i, 4) != words[i]) return 0;
    if (image.size() != fileBytes) {
        *why = "is cut or padded (wrong size)";
        return 0;
    }
    const size_t hashed = fileBytes - 8;
    if (littleEndian(image.data() + hashed, 8) != fnv1a64(image.data(), hashed)) {
        *why = "is damaged (wrong checksum)";
        return 0;
    }
    return static_cast<int>(version);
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

// The output layer stored times the current QB instead of 64.
void scaleOutputLayer(NetWeights& net) {
    for (auto& head : net.outputWeights)
        for (int16_t& w : head) w = static_cast<int16_t>(w * QB_FACTOR);
    for (int32_t& b : net.outputBias) b *= QB_FACTOR;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EARLIER-NET OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> old;
    if (!readNetImage(argv[1], old)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const char* problem = "";
    const int version = earlierVersion(old, &problem);
    if (!version) {
        std::fprintf(stderr, "%s %s\n", argv[1], problem);
        return 1;
    }
    auto net = std::make_unique<NetWeights>();
    if (version == 1) readV1(old, *net);
    else readNetPayload(old.data() + NNUE_HEADER_BYTES, *net);
    scaleOutputLayer(*net);
    if (!writeReadableNet(*net, argv[2], argv[1], "converted")) return 1;
    std::printf("wrote %s: %zu bytes, version %u, from the version-%d net %s%s\n", argv[2], NNUE_FILE_BYTES, NNUE_VERSION,
                version, argv[1], version == 1 ? " (its one head in every bucket)" : "");
    return 0;
}
