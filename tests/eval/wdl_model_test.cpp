// The win/draw/loss model: a sound shape at every material, figures that add up, proven scores
// decided, and a symmetric start.
#include <gtest/gtest.h>

#include "eval/wdl_model.h"
#include "eval_test_support.h"

namespace {

TEST(WDLModel, FittedShapeIsSoundAtEveryMaterial) {
    for (int material = WDL_MATERIAL_MIN; material <= WDL_MATERIAL_MAX; material++) {
        SCOPED_TRACE(material);
        double a, b;
        wdlShape(FittedWDLModel, material, &a, &b);
        // a > 0 keeps a draw share at every score; b > 0 makes the win chance rise with the score.
        EXPECT_GT(a, 0);
        EXPECT_GT(b, 0);
    }
    EXPECT_EQ(wdlMaterial(0, 0, 0, 0, 0), WDL_MATERIAL_MIN);
    EXPECT_EQ(wdlMaterial(16, 4, 4, 4, 2), WDL_MATERIAL_MAX);
    EXPECT_EQ(wdlMaterialOf(boardFrom("4k3/8/8/8/8/8/4P3/R3K2Q w - - 0 1")), WDL_MATERIAL_MIN);
    EXPECT_EQ(wdlMaterialOf(boardFrom("r3k3/pppp4/8/8/8/8/4P3/RN1QK2Q w - - 0 1")), 36);
}

TEST(WDLModel, FiguresAddUpAndFollowTheScore) {
    const Board positions[] = {boardFrom(START_FEN), boardFrom("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"),
                               boardFrom("r3k3/pppp4/8/8/8/8/4P3/RN1QK2Q w - - 0 1")};
    for (const Board& board : positions) {
        WDL previous{0, 0, 1000};
        for (int score = -3000; score <= 3000; score += 25) {
            SCOPED_TRACE(score);
            const WDL wdl = wdlOfScore(score, board);
            EXPECT_GE(wdl.draw, 0);
            EXPECT_EQ(wdl.win + wdl.draw + wdl.loss, 1000);
            EXPECT_GE(wdl.win, previous.win);
            EXPECT_LE(wdl.loss, previous.loss);
            const WDL mirrored = wdlOfScore(-score, board);
            EXPECT_EQ(mirrored.win, wdl.loss);
            EXPECT_EQ(mirrored.loss, wdl.win);
            previous = wdl;
        }
    }
}

TEST(WDLModel, MatesAndTablebaseResultsAreDecided) {
    struct Case {
        int score;
        WDL expected;
    };
    // Mate in one, mated at once, and the smallest tablebase win and loss the search can score.
    const Case cases[] = {{31999, {1000, 0, 0}}, {-31998, {0, 0, 1000}}, {31871 - 128, {1000, 0, 0}},
                          {-31871 + 128, {0, 0, 1000}}};
    for (const char* fen : {START_FEN, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"}) {
        for (const Case& c : cases) {
            const WDL wdl = wdlOfScore(c.score, boardFrom(fen));
            EXPECT_EQ(wdl.win, c.expected.win) << c.score;
            EXPECT_EQ(wdl.draw, c.expected.draw) << c.score;
            EXPECT_EQ(wdl.loss, c.expected.loss) << c.score;
        }
    }
}

}  // namespace
