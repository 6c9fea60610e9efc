// Every path of the network's inner loops that this build and processor run gives the scalar
// path's integers: on random rows across the whole 16-bit range and on real positions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "eval/nnue/accumulator.h"
#include "eval/nnue/net_kernels.h"
#include "net_test_support.h"

namespace {

// A Row starts on a 64-byte boundary, the width of an AVX-512 register. Its size is rounded up to
// a multiple of 64, so the values of neighbouring rows join without a gap only while NNUE_HIDDEN
// is a multiple of 32.
struct alignas(64) Row {
    int16_t values[NNUE_HIDDEN];
};

// Starting at SSE2 leaves out the scalar path, which is the reference, and needs the vector paths
// to stay contiguous up to NET_PATH_COUNT. With none available the loops over this list compare
// nothing.
std::vector<NetPath> vectorPaths() {
    std::vector<NetPath> paths;
    for (int p = NET_PATH_SSE2; p < NET_PATH_COUNT; p++)
        if (netPathAvailable(static_cast<NetPath>(p))) paths.push_back(static_cast<NetPath>(p));
    return paths;
}

// Both ends are included, hence the + 1: -300 to 300 draws below(601).
void fillRow(Row& row, TestRandom& random, int low, int high) {
    for (int16_t& v : row.values) v = static_cast<int16_t>(low + random.below(high - low + 1));
}

TEST(NetPaths, TheProcessorsPathsAreThere) {
#if defined(__x86_64__)
    EXPECT_TRUE(netPathAvailable(NET_PATH_SSE2));
    // The builtin returns an int that need not be 1, so it is cast before the comparison with a
    // bool.
    EXPECT_EQ(netPathAvailable(NET_PATH_AVX2), static_cast<bool>(__builtin_cpu_supports("avx2")));
    EXPECT_EQ(netPathAvailable(NET_PATH_AVX512),
              __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"));
#endif
    EXPECT_TRUE(netPathAvailable(fastestNetPath()));
    for (NetPath path : vectorPaths()) std::printf("network path available: %s\n", netPathName(path));
}

TEST(NetPaths, RowUpdatesWrapAlikeOnEveryPath) {
    TestRandom random{{0xacc0}};
    auto rows = std::make_unique<Row[]>(34);
    auto expected = std::make_unique<Row>(), actual = std::make_unique<Row>();
    for (int round = 0; round < 200; round++) {
        // Full-range values make the sums wrap; small ones stay exact.
        int span = round % 2 ? 32767 : 300;
        // Subtracting the comparison extends the wide span to -32768, the lowest int16_t. On even
        // rounds at most 35 rows of 300 meet, 10500 in size, which fits 16 bits.
        for (int r = 0; r < 34; r++) fillRow(rows[r], random, -span - (span == 32767), span);
        // This gives 0 to 32 added rows and 0 to 2 removed ones, so empty lists are tried too. Row
        // 0 is the source; with 32 added, row 32 can stand in both lists and must cancel out.
        int addedCount = round % 33, removedCount = random.below(3);
        const int16_t* added[32];
        const int16_t* removed[2];
        for (int a = 0; a < addedCount; a++) added[a] = rows[1 + a].values;
        for (int r = 0; r < removedCount; r++) removed[r] = rows[32 + r].values;

        SCALAR_NET_KERNELS.updateRows(expected->values, rows[0].values, added, addedCount, removed, removedCount);
        for (NetPath path : vectorPaths()) {
            netKernelsOf(path).updateRows(actual->values, rows[0].values, added, addedCount, removed, removedCount);
            ASSERT_EQ(std::memcmp(actual->values, expected->values, sizeof actual->values), 0)
                << netPathName(path) << " round " << round;
            // In place, as a refresh or a copy may be.
            Row inPlace = rows[0];
            // Source and target are one array here, so a path that stored a value and read it
            // again as source would count rows twice.
            netKernelsOf(path).updateRows(inPlace.values, inPlace.values, added, addedCount, removed, removedCount);
            ASSERT_EQ(std::memcmp(inPlace.values, expected->values, sizeof inPlace.values), 0) << netPathName(path);
        }
    }
}

TEST(NetPaths, OutputSumsAgreeOnEveryPath) {
    TestRandom random{{0x0075}};
    auto us = std::make_unique<Row>(), them = std::make_unique<Row>();
    // outputSum takes one pointer to twice NNUE_HIDDEN weights: the half used for them is reached
    // by running on from weights[0] into weights[1].
    auto weights = std::make_unique<Row[]>(2);
    for (int round = 0; round < 300; round++) {
        // Values around the clipping range, and beyond it on both sides.
        int low = round % 3 == 0 ? -32768 : -50, high = round % 3 == 0 ? 32767 : NNUE_QA + 50;
        fillRow(*us, random, low, high);
        fillRow(*them, random, low, high);
        fillRow(weights[0], random, -NNUE_OUTPUT_WEIGHT_LIMIT, NNUE_OUTPUT_WEIGHT_LIMIT);
        fillRow(weights[1], random, -NNUE_OUTPUT_WEIGHT_LIMIT, NNUE_OUTPUT_WEIGHT_LIMIT);
        if (round == 0) {  // the largest sum the format allows
            for (int i = 0; i < NNUE_HIDDEN; i++) {
                us->values[i] = them->values[i] = NNUE_QA;
                weights[0].values[i] = weights[1].values[i] = NNUE_OUTPUT_WEIGHT_LIMIT;
            }
        }
        int64_t expected = SCALAR_NET_KERNELS.outputSum(us->values, them->values, weights[0].values);
        if (round == 0) {
            // This checks the scalar sum itself against a closed form. int64_t stands early in the
            // product so that it is not formed in int.
            EXPECT_EQ(expected, 2 * int64_t{NNUE_HIDDEN} * NNUE_QA * NNUE_QA * NNUE_OUTPUT_WEIGHT_LIMIT);
        }
        for (NetPath path : vectorPaths())
            ASSERT_EQ(netKernelsOf(path).outputSum(us->values, them->values, weights[0].values), expected)
                << netPathName(path) << " round " << round;
    }
}

TEST(NetPaths, PositionsEvaluateAlikeOnEveryPath) {
    ensureNetwork();
    std::vector<Board> positions = randomGamePositions({START_FEN, "8/2P5/8/8/8/8/1k3p2/4K3 w - - 0 1"}, 6, 150, 7);
    std::vector<int> expected;
    {
        // The scope ends with the block, so only the reference scores are taken on the scalar
        // path.
        NetPathScope scalar(NET_PATH_SCALAR);
        for (const Board& board : positions) expected.push_back(evaluateWithNet(board));
    }
    for (NetPath path : vectorPaths()) {
        NetPathScope scope(path);
        for (size_t i = 0; i < positions.size(); i++)
            ASSERT_EQ(evaluateWithNet(positions[i]), expected[i]) << netPathName(path) << " position " << i;
    }
}

}  // namespace
