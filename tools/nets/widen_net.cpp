// Widens a net to this program's hidden size. The narrower net's neurons keep their weights; each
// new neuron gets small seeded random input weights, a zero bias and zero output weights, so the
// wider net evaluates every position exactly as the narrower one did (the search plays the same
// games), and training from it grows the new neurons while keeping what the old ones know.
//
//   morvane-widen-net NARROWER-NET OUTPUT [SEED]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/xorshift.h"
#include "eval/nnue/net_format.h"
#include "nets/net_image.h"

namespace {

// A new neuron's input weights are uniform in +-0.1 (as a fresh training run starts), times QA.
constexpr int NEW_WEIGHT_LIMIT = NNUE_QA / 10;

// What a narrower net's header says: its hidden size and king buckets.
struct NarrowShape {
    int hidden;
    int kingBuckets;
};

// The shape of a sound net of this program's format but a smaller hidden layer in `image`, or
// false with the problem in `why`.
bool narrowShapeOf(const std::vector<unsigned char>& image, NarrowShape& shape, std::string& why) {
    why = "is no net of this format";
    if (image.size() < NNUE_HEADER_BYTES || std::memcmp(image.data(), NNUE_MAGIC, 8) != 0) return false;
    auto word = [&](size_t i) { return littleEndian(image.data() + 8 + 4 * i, 4); };
    const uint64_t version = word(0);
    if (version != NNUE_VERSION && version != NNUE_BUCKETED_VERSION) return false;
    if (word(1) != NNUE_INPUTS || word(3) != NNUE_OUTPUT_BUCKETS || word(4) != NNUE_QA || word(5) != NNUE_QB ||
        word(6) != NNUE_SCALE)
        return false;
    const uint64_t hidden = word(2);
    if (hidden == 0 || hidden >= uint64_t(NNUE_HIDDEN)) {
        why = "has hidden " + std::to_string(hidden) + ": not narrower than this program's " + std::to_string(NNUE_HIDDEN);
        return false;
    }
    shape.hidden = int(hidden);
    shape.kingBuckets = 0;
    if (version == NNUE_BUCKETED_VERSION) {
        if (image.size() < NNUE_HEADER_BYTES + 4) return false;
        const uint64_t kingBuckets = word(NNUE_HEADER_WORDS);
        if (!nnueKnownKingBuckets(uint32_t(kingBuckets))) {
            why = "has a king bucket count this program does not know";
            return false;
        }
        shape.kingBuckets = int(kingBuckets);
    }
    const size_t hashed = netHeaderBytes(shape.kingBuckets) + netPayloadBytes(shape.kingBuckets, size_t(shape.hidden));
    if (image.size() != hashed + 8) {
        why = "is cut or padded (wrong size)";
        return false;
    }
    if (littleEndian(image.data() + hashed, 8) != fnv1a64(image.data(), hashed)) {
        why = "is damaged (wrong checksum)";
        return false;
    }
    return true;
}

// The narrower net's weights in the first columns of `out`, the new columns as said above.
void widen(const std::vector<unsigned char>& image, const NarrowShape& shape, uint64_t seed, NetWeights& out) {
    XorShiftRandom random{mixBits(seed)};
    auto newWeight = [&] { return int16_t(int(random.next() % (2 * NEW_WEIGHT_LIMIT + 1)) - NEW_WEIGHT_LIMIT); };
    const unsigned char* p = image.data() + netHeaderBytes(shape.kingBuckets);
    out.kingBuckets = shape.kingBuckets;
    for (int row = 0; row < nnueInputRows(shape.kingBuckets); row++) {
        for (int i = 0; i < shape.hidden; i++) out.featureWeights[row][i] = nextInt16(p);
        for (int i = shape.hidden; i < NNUE_HIDDEN; i++) out.featureWeights[row][i] = newWeight();
    }
    for (int i = 0; i < NNUE_HIDDEN; i++) out.featureBias[i] = i < shape.hidden ? nextInt16(p) : 0;
    for (auto& head : out.outputWeights)
        for (int half = 0; half < 2; half++)
            for (int i = 0; i < NNUE_HIDDEN; i++) head[half * NNUE_HIDDEN + i] = i < shape.hidden ? nextInt16(p) : 0;
    for (int32_t& bias : out.outputBias) {
        bias = static_cast<int32_t>(littleEndian(p, 4));
        p += 4;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s NARROWER-NET OUTPUT [SEED]\n", argv[0]);
        return 2;
    }
    uint64_t seed = 1;
    if (argc == 4) {
        char* end = nullptr;
        seed = std::strtoull(argv[3], &end, 10);
        if (end == argv[3] || *end) {
            std::fprintf(stderr, "the seed is a whole number, not \"%s\"\n", argv[3]);
            return 2;
        }
    }
    std::vector<unsigned char> narrow;
    if (!readNetImage(argv[1], narrow)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    NarrowShape shape{};
    std::string problem;
    if (!narrowShapeOf(narrow, shape, problem)) {
        std::fprintf(stderr, "%s %s\n", argv[1], problem.c_str());
        return 1;
    }
    auto net = std::make_unique<NetWeights>();
    widen(narrow, shape, seed, *net);
    if (!writeReadableNet(*net, argv[2], argv[1], "widened")) return 1;
    std::printf("wrote %s: hidden %d from the hidden-%d net %s (%d new neurons, seed %llu)\n", argv[2], NNUE_HIDDEN,
                shape.hidden, argv[1], NNUE_HIDDEN - shape.hidden, static_cast<unsigned long long>(seed));
    return 0;
}
