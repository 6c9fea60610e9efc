// Writes a seeded random net in the engine's net format: the placeholder built into the engine
// until a trained net replaces nets/default.nnue.
#include <cstdio>
#include <cstdlib>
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
    for (auto& row : net.featureWeights)
        for (int16_t& w : row) w = static_cast<int16_t>(uniform(random, -24, 24));
    for (int16_t& b : net.featureBias) b = static_cast<int16_t>(uniform(random, 0, 96));
    for (auto& head : net.outputWeights)
        for (int16_t& w : head) w = static_cast<int16_t>(uniform(random, -16, 16));
    for (int32_t& b : net.outputBias) b = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT [SEED]\n", argv[0]);
        return 2;
    }
    uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : DEFAULT_SEED;
    auto net = std::make_unique<NetWeights>();
    fillRandomNet(*net, seed);
    std::vector<unsigned char> image(NNUE_FILE_BYTES);
    writeNet(*net, image.data());

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    written = std::fclose(out) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s: %zu bytes, seed %llu\n", argv[1], image.size(), static_cast<unsigned long long>(seed));
    return 0;
}
