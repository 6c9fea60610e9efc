// Writes a seeded random net in the engine's net format: the placeholder built into the engine
// until a trained net replaces nets/default.nnue, and nets of any shape the engine reads for tests
// and measurements (with --king-buckets N, a net of N king buckets).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "board/xorshift.h"
#include "eval/nnue/net_format.h"

namespace {

constexpr uint64_t DEFAULT_SEED = 20261222;

int uniform(XorShiftRandom& random, int low, int high) {
    return low + static_cast<int>(random.next() % static_cast<uint64_t>(high - low + 1));
}

// Small weights keep the hidden values mostly inside the clipped range and the output within a
// few hundred centipawns.
void fillRandomNet(NetWeights& net, uint64_t seed) {
    XorShiftRandom random{seed};
    for (int row = 0; row < nnueInputRows(net.kingBuckets); row++)
        for (int16_t& w : net.featureWeights[row]) w = static_cast<int16_t>(uniform(random, -24, 24));
    for (int16_t& b : net.featureBias) b = static_cast<int16_t>(uniform(random, 0, 96));
    for (auto& head : net.outputWeights)
        for (int16_t& w : head) w = static_cast<int16_t>(uniform(random, -16, 16));
    for (int32_t& b : net.outputBias) b = 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* output = nullptr;
    uint64_t seed = DEFAULT_SEED;
    int kingBuckets = 0;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--king-buckets") && i + 1 < argc) {
            kingBuckets = std::atoi(argv[++i]);
            if (!nnueKingBucketLayout(kingBuckets)) {
                std::fprintf(stderr, "--king-buckets is 4 or 8, not %s\n", argv[i]);
                return 2;
            }
        } else if (!output) {
            output = argv[i];
        } else {
            seed = std::strtoull(argv[i], nullptr, 10);
        }
    }
    if (!output) {
        std::fprintf(stderr, "usage: %s OUTPUT [SEED] [--king-buckets N]\n", argv[0]);
        return 2;
    }
    auto net = std::make_unique<NetWeights>();
    net->kingBuckets = kingBuckets;
    fillRandomNet(*net, seed);
    std::vector<unsigned char> image(netFileBytes(kingBuckets));
    writeNet(*net, image.data());

    std::FILE* out = std::fopen(output, "wb");
    if (!out) {
        std::fprintf(stderr, "cannot open %s\n", output);
        return 1;
    }
    bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    written = std::fclose(out) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", output);
        return 1;
    }
    std::printf("wrote %s: %zu bytes, seed %llu\n", output, image.size(), static_cast<unsigned long long>(seed));
    return 0;
}
