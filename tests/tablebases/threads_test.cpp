// Several search threads probing at once, while the tables are still being loaded lazily.
#include <atomic>
#include <thread>

#include "tablebase_test_support.h"

namespace {

// The fixture files whose positions are probed, and whether they need the five-piece tables.
struct ProbeSet {
    std::vector<const char*> files;
    bool withFivePieces;
};

class TablebaseThreads : public testing::TestWithParam<ProbeSet> {};

TEST_P(TablebaseThreads, ConcurrentProbesAgreeWithSingleThreadedOnes) {
    const ProbeSet set = GetParam();
    if (set.withFivePieces) SKIP_WITHOUT_FIVE_PIECE_TABLES();
    const std::string path = set.withFivePieces ? bothDirs() : threeFourPieceDir();
    std::vector<Board> boards;
    for (const char* file : set.files)
        for (const FixtureRow& row : readFixtureRows(file)) boards.push_back(boardOf(row.fen));
    ASSERT_FALSE(boards.empty());

    setSyzygyPath(path);
    // The single-threaded results serve as the reference. success is reduced to 0 or 1, since a
    // probe may report success with different non-zero values.
    std::vector<int> expected(boards.size()), expectedSuccess(boards.size());
    for (size_t i = 0; i < boards.size(); i++) {
        int success = 0;
        expected[i] = probeWDLForSearch(boards[i], DEFAULT_TB_OPTIONS, &success);
        expectedSuccess[i] = success != 0;
    }

    // A fresh registry: every table is loaded again, by whichever thread gets there first.
    setSyzygyPath(path);
    constexpr int THREADS = 4;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < boards.size(); k++) {
                // Each thread has its own start and stride, so different tables are requested at
                // the same moment: thread 0 walks 0, 1, 2 and so on, while thread 1 starts at 97
                // and steps by 3, modulo the number of boards.
                size_t i = (k * (2 * t + 1) + static_cast<size_t>(t) * 97) % boards.size();
                int success = 0;
                int value = probeWDLForSearch(boards[i], DEFAULT_TB_OPTIONS, &success);
                // The value is compared only when the probe succeeded. The threads just count
                // mismatches in an atomic, and the one assertion runs in the main thread.
                if ((success != 0) != (expectedSuccess[i] != 0) || (success && value != expected[i])) mismatches++;
            }
        });
    // The threads use boards, the expected results and the counter by reference, so all must have
    // finished before the total is read and these locals go away.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, TablebaseThreads,
                         testing::Values(ProbeSet{{"syzygy.tsv"}, false}, ProbeSet{{"syzygy.tsv", "syzygy5.tsv"}, true}),
                         [](const testing::TestParamInfo<ProbeSet>& info) {
                             return info.param.withFivePieces ? std::string("UpToFive") : std::string("UpToFour");
                         });

}  // namespace
