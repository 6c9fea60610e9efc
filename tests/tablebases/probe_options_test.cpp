// The tablebase options in the prober's callers: the piece limit, and the fifty-move rule that
// turns cursed wins and blessed losses into draws.
#include "tablebase_test_support.h"

namespace {

TablebaseSettings probeOptions(int limit, bool fiftyMoveRule) {
    TablebaseSettings options;
    options.TB_PROBE_LIMIT = limit;
    options.TB_FIFTY_MOVE_RULE = fiftyMoveRule;
    return options;
}

TEST(TablebaseOptions, PositionsAboveTheLimitAreNotProbed) {
    setSyzygyPath(threeFourPieceDir());
    const Board four = boardOf("8/8/8/3k4/8/8/1r6/KQ6 w - - 0 1");
    struct Case {
        int limit;
        bool probed;
    };
    for (const Case c : {Case{7, true}, Case{4, true}, Case{3, false}, Case{0, false}}) {
        SCOPED_TRACE(c.limit);
        const TablebaseSettings options = probeOptions(c.limit, true);
        EXPECT_EQ(largestProbedTable(options), c.limit < 4 ? c.limit : 4);
        int success = 0;
        probeWDLForSearch(four, options, &success);
        EXPECT_EQ(success != 0, c.probed);
        TablebaseRootMove chosen;
        EXPECT_EQ(chooseTablebaseMove(four, options, &chosen), c.probed);
    }
}

// The cursed wins and blessed losses of the 5-piece fixture: drawn with the rule, won or lost
// without it, in the search's probe and in the root step's score.
TEST(TablebaseOptions, WithoutTheFiftyMoveRuleCursedWinsAndBlessedLossesCount) {
    SKIP_WITHOUT_FIVE_PIECE_TABLES();
    setSyzygyPath(bothDirs());
    int rows = 0;
    for (const FixtureRow& row : readFixtureRows("syzygy5.tsv")) {
        if (row.wdl != 1 && row.wdl != -1) continue;
        SCOPED_TRACE(row.fen);
        rows++;
        for (bool rule : {true, false}) {
            const TablebaseSettings options = probeOptions(7, rule);
            int success = 0;
            EXPECT_EQ(probeWDLForSearch(boardOf(row.fen), options, &success), rule ? row.wdl : 2 * row.wdl);
            EXPECT_NE(success, 0);
            TablebaseRootMove chosen;
            ASSERT_TRUE(chooseTablebaseMove(boardOf(row.fen), options, &chosen));
            const int won = row.dtz > 0 ? 31871 - row.dtz : -row.dtz - 31871;
            EXPECT_EQ(chosen.score, rule ? 0 : won);
        }
    }
    EXPECT_GT(rows, 0);
}

}  // namespace
