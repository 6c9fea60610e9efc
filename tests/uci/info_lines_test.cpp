// The score and win/draw/loss fields of the info line.
#include <gtest/gtest.h>

#include <string>

#include "board/score_limits.h"
#include "search/node_steps.h"
#include "uci/info_lines.h"

namespace {

struct ScoreCase {
    int value, alpha, beta;
    const char* text;
};

TEST(InfoLine, ScoreTextAndBound) {
    const ScoreCase cases[] = {
        {35, -MATE, MATE, "cp 35 "},
        {-12, -MATE, MATE, "cp -12 "},
        {MATE - 1, -MATE, MATE, "mate 1 "},
        {MATE - 3, -MATE, MATE, "mate 2 "},
        {MATE - 4, -MATE, MATE, "mate 2 "},
        {-MATE + 2, -MATE, MATE, "mate -1 "},
        {-MATE + 4, -MATE, MATE, "mate -2 "},
        // A tablebase result n plies from the root shows as 20000 - n; evaluations stay as they are.
        {MATE_LIMIT - 1, -MATE, MATE, "cp 19999 "},
        {-(MATE_LIMIT - 7), -MATE, MATE, "cp -19993 "},
        {MATE_LIMIT - MAX_PLY, -MATE, MATE, "cp 19872 "},
        {STATIC_EVAL_LIMIT, -MATE, MATE, "cp 31742 "},
        {MATE_LIMIT - 4, MATE_LIMIT - 30, MATE_LIMIT - 10, "cp 19990 lowerbound "},
        // Outside the window the score is the bound it proved.
        {150, 86, 114, "cp 114 lowerbound "},
        {114, 86, 114, "cp 114 lowerbound "},
        {20, 86, 114, "cp 86 upperbound "},
        {MATE - 5, 86, 114, "cp 114 lowerbound "},
    };
    for (const ScoreCase& c : cases) {
        char text[40];
        formatScore(c.value, c.alpha, c.beta, text);
        EXPECT_EQ(std::string(text), c.text) << c.value << " in " << c.alpha << ".." << c.beta;
    }
}

TEST(InfoLine, TheWDLFieldIsWrittenOnlyWhenAskedFor) {
    char text[24];
    formatWDL({412, 350, 238}, false, text);
    EXPECT_STREQ(text, "");
    formatWDL({412, 350, 238}, true, text);
    EXPECT_STREQ(text, "wdl 412 350 238 ");
    formatWDL({1000, 0, 0}, true, text);
    EXPECT_STREQ(text, "wdl 1000 0 0 ");
}

}  // namespace
