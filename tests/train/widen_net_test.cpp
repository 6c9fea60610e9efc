// morvane-widen-net end to end: a narrower net's file, written here in the format's layout, comes
// back at the program's hidden size evaluating every position as the narrower net does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "eval/net_test_support.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/net_format.h"
#include "eval/nnue/network.h"

namespace {

constexpr int NARROW = NNUE_HIDDEN / 2;

void putWord(std::vector<unsigned char>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The file of the net made of the first NARROW neurons of `net`, as a program of that hidden size
// would write it.
std::vector<unsigned char> narrowImage(const NetWeights& net) {
    std::vector<unsigned char> out(NNUE_MAGIC, NNUE_MAGIC + 8);
    putWord(out, net.kingBuckets ? NNUE_BUCKETED_VERSION : NNUE_VERSION, 4);
    for (uint64_t word : {uint64_t(NNUE_INPUTS), uint64_t(NARROW), uint64_t(NNUE_OUTPUT_BUCKETS), uint64_t(NNUE_QA),
                          uint64_t(NNUE_QB), uint64_t(NNUE_SCALE)})
        putWord(out, word, 4);
    if (net.kingBuckets) putWord(out, uint64_t(net.kingBuckets), 4);
    for (int row = 0; row < nnueInputRows(net.kingBuckets); row++)
        for (int i = 0; i < NARROW; i++) putWord(out, uint16_t(net.featureWeights[row][i]), 2);
    for (int i = 0; i < NARROW; i++) putWord(out, uint16_t(net.featureBias[i]), 2);
    for (const auto& head : net.outputWeights)
        for (int half = 0; half < 2; half++)
            for (int i = 0; i < NARROW; i++) putWord(out, uint16_t(head[half * NNUE_HIDDEN + i]), 2);
    for (int32_t bias : net.outputBias) putWord(out, uint32_t(bias), 4);
    putWord(out, fnv1a64(out.data(), out.size()), 8);
    return out;
}

// The same net at the full hidden size with every neuron past NARROW silent: no input weights, no
// bias, no output weights. By the format's formula it evaluates as the narrow net.
std::unique_ptr<NetWeights> silencedNet(const NetWeights& net) {
    auto out = std::make_unique<NetWeights>(net);
    for (int row = 0; row < nnueInputRows(net.kingBuckets); row++)
        for (int i = NARROW; i < NNUE_HIDDEN; i++) out->featureWeights[row][i] = 0;
    for (int i = NARROW; i < NNUE_HIDDEN; i++) out->featureBias[i] = 0;
    for (auto& head : out->outputWeights)
        for (int half = 0; half < 2; half++)
            for (int i = NARROW; i < NNUE_HIDDEN; i++) head[half * NNUE_HIDDEN + i] = 0;
    return out;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

std::vector<unsigned char> readBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(file);
    return bytes;
}

int runWidener(const std::string& arguments) {
    std::string command = std::string(MORVANE_WIDEN_NET_PROGRAM) + " " + arguments + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

const std::vector<const char*> WidenFens = {
    START_FEN,
    "r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14",
    "8/2P5/8/8/8/8/1k3p2/4K3 w - - 0 1",
};

}  // namespace

// The widened net keeps the narrow net's weights in place (both halves of every output head
// included) and adds neurons that say nothing yet but can learn: nonzero input weights, zero
// output weights. With and without king buckets.
TEST(WidenNet, TheWiderNetEvaluatesAsTheNarrowOne) {
    ensureNetwork();
    const std::unique_ptr<NetWeights> saved = std::make_unique<NetWeights>(NET);
    const std::string folder = ::testing::TempDir() + "morvane_widen_net/";
    std::filesystem::create_directories(folder);
    const std::vector<Board> positions = randomGamePositions(WidenFens, 6, 120, 0x71de);
    for (int kingBuckets : {0, 4}) {
        const std::unique_ptr<NetWeights> net = randomNet(kingBuckets, 0x3a11 + kingBuckets);
        const std::string narrow = folder + "narrow.nnue", wide = folder + "wide.nnue";
        writeBytes(narrow, narrowImage(*net));
        ASSERT_EQ(runWidener(narrow + " " + wide + " 7"), 0) << kingBuckets;
        const std::vector<unsigned char> image = readBytes(wide);
        auto widened = std::make_unique<NetWeights>();
        ASSERT_EQ(readNet(image.data(), image.size(), *widened), NET_OK) << kingBuckets;
        EXPECT_EQ(widened->kingBuckets, kingBuckets);

        int newWeights = 0;
        for (int row = 0; row < nnueInputRows(kingBuckets); row++)
            for (int i = NARROW; i < NNUE_HIDDEN; i++) {
                const int w = widened->featureWeights[row][i];
                EXPECT_LE(std::abs(w), NNUE_QA / 10);
                newWeights += w != 0;
            }
        EXPECT_GT(newWeights, nnueInputRows(kingBuckets) * (NNUE_HIDDEN - NARROW) / 2);

        const std::unique_ptr<NetWeights> silenced = silencedNet(*net);
        for (size_t i = 0; i < positions.size(); i += 4) {
            NET = *silenced;
            const int expected = evaluateWithNet(positions[i]);
            NET = *widened;
            EXPECT_EQ(evaluateWithNet(positions[i]), expected) << kingBuckets << " buckets, position " << i;
        }
        // The same seed widens the same way.
        ASSERT_EQ(runWidener(narrow + " " + folder + "again.nnue 7"), 0);
        EXPECT_TRUE(readBytes(folder + "again.nnue") == image);
    }
    NET = *saved;
}

// A net that is not narrower, a damaged or cut one, a missing file and a bad seed are refused,
// and nothing is written.
TEST(WidenNet, RefusesWhatItCannotWiden) {
    const std::string folder = ::testing::TempDir() + "morvane_widen_refusals/";
    std::filesystem::create_directories(folder);
    const std::unique_ptr<NetWeights> net = randomNet(0, 0x5ee1);
    std::vector<unsigned char> sameSize(netFileBytes(0));
    writeNet(*net, sameSize.data());
    std::vector<unsigned char> damaged = narrowImage(*net), cut = damaged;
    damaged[100] ^= 1;
    cut.resize(cut.size() - 9);
    const std::vector<std::pair<std::string, std::vector<unsigned char>>> cases = {
        {"same-size", sameSize}, {"damaged", damaged}, {"cut", cut}};
    for (const auto& [name, bytes] : cases) {
        writeBytes(folder + name, bytes);
        const std::string out = folder + name + ".out";
        EXPECT_NE(runWidener(folder + name + " " + out), 0) << name;
        EXPECT_FALSE(std::filesystem::exists(out)) << name;
    }
    writeBytes(folder + "narrow", narrowImage(*net));
    EXPECT_NE(runWidener(folder + "missing " + folder + "missing.out"), 0);
    EXPECT_NE(runWidener(folder + "narrow " + folder + "seed.out x7"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "seed.out"));
}
