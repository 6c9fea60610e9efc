// Every fixture row: the probes give the reference WDL and DTZ, and the root step plays one of the
// listed moves with the listed score.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tablebase_test_support.h"
#include "tablebases/tb_probe.h"

namespace {

struct FixtureSet {
    const char* file;
    bool withFivePieces;
};

class FixtureRows : public testing::TestWithParam<FixtureSet> {};

// A failed ASSERT leaves only this function, so the caller goes on with the next row. The trace
// names the FEN in each failure.
void checkRow(const FixtureRow& row) {
    SCOPED_TRACE(row.fen);
    TBPosition pos = tbPositionOf(row.fen);
    int success = 0;
    int wdl = probe_wdl(pos, &success);
    ASSERT_NE(success, 0);
    EXPECT_EQ(wdl, row.wdl);
    int dtz = probe_dtz(pos, &success);
    ASSERT_NE(success, 0);
    EXPECT_EQ(dtz, row.dtz);

    Board board = boardOf(row.fen);
    TablebaseRootMove chosen;
    testing::internal::CaptureStdout();
    bool decided = chooseTablebaseMove(board, DEFAULT_TB_OPTIONS, &chosen);
    // The capture is ended before the assertion on decided. If that assertion returned first, the
    // capture would stay open and the next row could not start its own.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the caller prints the line";
    ASSERT_TRUE(decided);
    char text[8];
    moveToString(chosen.move, text, 0);
    // Several moves can be equally good, so any listed one passes, while the score must match
    // exactly.
    EXPECT_NE(std::find(row.moves.begin(), row.moves.end(), std::string(text)), row.moves.end()) << text;
    EXPECT_EQ(chosen.score, row.score);
}

TEST_P(FixtureRows, ProbesAndRootMovesMatchTheReference) {
    const FixtureSet set = GetParam();
    if (set.withFivePieces) SKIP_WITHOUT_FIVE_PIECE_TABLES();
    // The path is set once for the whole file of rows, so tables loaded for one row can serve
    // later ones.
    setSyzygyPath(set.withFivePieces ? bothDirs() : threeFourPieceDir());
    std::vector<FixtureRow> rows = readFixtureRows(set.file);
    // Without this an empty fixture would pass with nothing checked.
    ASSERT_FALSE(rows.empty());
    for (const FixtureRow& row : rows) checkRow(row);
}

INSTANTIATE_TEST_SUITE_P(Tables, FixtureRows,
                         testing::Values(FixtureSet{"syzygy.tsv", false},
                                         FixtureSet{"syzygy5.tsv", true}),
                         [](const testing::TestParamInfo<FixtureSet>& info) {
                             return info.param.withFivePieces ? std::string("FivePieces") : std::string("UpToFour");
                         });

}  // namespace
