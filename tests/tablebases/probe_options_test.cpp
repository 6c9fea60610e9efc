// The tablebase options in the prober's callers: the piece limit, and the fifty-move rule that
// turns cursed wins and blessed losses into draws.
#include "tablebase_test_support.h"

namespace {

// Sets the two options for one test and puts their defaults back after it.
struct ProbeOptions {
    ProbeOptions(int limit, bool fiftyMoveRule) {
        TB_PROBE_LIMIT.store(limit);
        TB_FIFTY_MOVE_RULE.store(fiftyMoveRule);
    }
    ~ProbeOptions() {
        TB_PROBE_LIMIT.store(7);
        TB_FIFTY_MOVE_RULE.store(true);
    }
};

TEST(TablebaseOptions, PositionsAboveTheLimitAreNotProbed) {
    setSyzygyPath(threeFourPieceDir());
    const Board four = boardOf("8/8/8/3k4/8/8/1r6/KQ6 w - - 0 1");
    struct Case {
        int limit;
        bool probed;
    };
    for (const Case c : {Case{7, true}, Case{4, true}, Case{3, false}, Case{0, false}}) {
        SCOPED_TRACE(c.limit);
        ProbeOptions options(c.limit, true);
        EXPECT_EQ(largestProbedTable(), c.limit < 4 ? c.limit : 4);
        int success = 0;
        probeWDLForSearch(four, &success);
        EXPECT_EQ(success != 0, c.probed);
        Move best, ponder;
        testing::internal::CaptureStdout();
        EXPECT_EQ(chooseTablebaseMove(four, &best, &ponder), c.probed);
        testing::internal::GetCapturedStdout();
    }
}

// The cursed wins and blessed losses of the 5-piece fixture: drawn with the rule, won or lost
// without it, in the search's probe and on the root step's line.
TEST(TablebaseOptions, WithoutTheFiftyMoveRuleCursedWinsAndBlessedLossesCount) {
    SKIP_WITHOUT_FIVE_PIECE_TABLES();
    setSyzygyPath(bothDirs());
    int rows = 0;
    for (const FixtureRow& row : readFixtureRows("syzygy5.tsv")) {
        if (row.wdl != 1 && row.wdl != -1) continue;
        SCOPED_TRACE(row.fen);
        rows++;
        for (bool rule : {true, false}) {
            ProbeOptions options(7, rule);
            int success = 0;
            EXPECT_EQ(probeWDLForSearch(boardOf(row.fen), &success), rule ? row.wdl : 2 * row.wdl);
            EXPECT_NE(success, 0);
            Move best, ponder;
            testing::internal::CaptureStdout();
            ASSERT_TRUE(chooseTablebaseMove(boardOf(row.fen), &best, &ponder));
            const std::string line = testing::internal::GetCapturedStdout();
            const int won = row.dtz > 0 ? 31871 - row.dtz : -row.dtz - 31871;
            EXPECT_NE(line.find(" score cp " + std::to_string(rule ? 0 : won) + " "), std::string::npos) << line;
        }
    }
    EXPECT_GT(rows, 0);
}

}  // namespace
