// Perft of every fixture position at every depth that fits the test time of this build.
#include "moves_test_helpers.h"

namespace {

#if defined(MORVANE_SANITIZED)
constexpr uint64_t LEAF_LIMIT = 300000;
#else
constexpr uint64_t LEAF_LIMIT = 5000000;
#endif

TEST(Perft, FixturePositionsAtEveryDepth) {
    std::vector<PerftEntry> entries = readPerftFixture();
    ASSERT_GT(entries.size(), 200u) << "perft fixture missing or unreadable";
    int run = 0;
    for (const PerftEntry& e : entries) {
        if (e.count > LEAF_LIMIT) continue;
        Board b = positionFrom(e.fen.c_str());
        Board before = b;
        EXPECT_EQ(perft(b, e.depth), e.count) << e.fen << " depth " << e.depth;
        EXPECT_TRUE(sameBoard(b, before)) << e.fen;
        run++;
    }
    std::printf("perft: %d of %zu fixture depths run (leaf limit %llu)\n", run, entries.size(),
                static_cast<unsigned long long>(LEAF_LIMIT));
}

TEST(Perft, DepthZeroAndBelowCountOne) {
    Board b = positionFrom(START_FEN);
    EXPECT_EQ(perft(b, 0), 1u);
    EXPECT_EQ(perft(b, -5), 1u);
    EXPECT_EQ(perft(b, 1), 20u);
    EXPECT_EQ(perft(b, 2), 400u);
}

}  // namespace
