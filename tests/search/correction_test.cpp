// The evaluation's correction: what it learns from a node's result and when the bound forbids it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "search/correction.h"
#include "search/node_steps.h"
#include "search_test_support.h"

namespace {

constexpr const char* MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

struct CorrectionCase {
    int best, bound;
    bool learns;  // the corrected evaluation moves toward best
};

TEST(Correction, LearnsTheSearchResultWhereTheBoundAllows) {
    const int raw = 40;
    const CorrectionCase cases[] = {
        {140, BOUND_EXACT, true},  {-60, BOUND_EXACT, true},
        {140, BOUND_LOWER, true},  {-60, BOUND_LOWER, false},  // a fail high says only "at least"
        {-60, BOUND_UPPER, true},  {140, BOUND_UPPER, false},  // a fail low says only "at most"
    };
    for (const CorrectionCase& c : cases) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(MIDDLEGAME));
        SearchThread* t = s.thread.get();
        std::memset(&t->correction, 0, sizeof t->correction);
        t->moveStack[0] = t->moveStack[-1] = MOVE_NONE;
        ASSERT_EQ(correctedEval(*t, 1, raw), raw);
        for (int i = 0; i < 50; i++)
            updateCorrection(*t, 1, 10, c.best, raw, correctedEval(*t, 1, raw), c.bound);
        int corrected = correctedEval(*t, 1, raw);
        if (c.learns) {
            // The tables' weights add up to more than one, so the correction may overshoot the
            // distance it learnt, by half of it at most.
            EXPECT_NE(corrected, raw) << c.best << " " << c.bound;
            EXPECT_EQ(corrected > raw, c.best > raw) << c.best << " " << c.bound;
            EXPECT_LE(2 * std::abs(corrected - raw), 3 * std::abs(c.best - raw)) << c.best << " " << c.bound;
        } else {
            EXPECT_EQ(corrected, raw) << c.best << " " << c.bound;
        }
    }
}

// A result far from the evaluation moves each entry to its limit and no further, and the
// corrected evaluation stays inside the static range.
TEST(Correction, StaysInsideItsLimits) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition(MIDDLEGAME));
    SearchThread* t = s.thread.get();
    std::memset(&t->correction, 0, sizeof t->correction);
    for (int i = 0; i < 200; i++)
        updateCorrection(*t, 1, 20, MATE_LIMIT, 0, correctedEval(*t, 1, 0), BOUND_EXACT);
    int corrected = correctedEval(*t, 1, 0);
    EXPECT_GT(corrected, 0);
    EXPECT_LE(2 * corrected, 3 * t->values->value[CORRECTION_LIMIT]);
    EXPECT_EQ(correctedEval(*t, 1, STATIC_EVAL_LIMIT), STATIC_EVAL_LIMIT);
}

// The hand-written evaluation's rules read no correction, whatever the tables hold.
TEST(Correction, HandWrittenRulesReadTheRawEvaluation) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition(MIDDLEGAME));
    SearchThread* t = s.thread.get();
    std::memset(&t->correction, 0x11, sizeof t->correction);
    t->netRules = false;
    t->moveStack[0] = MOVE_NONE;
    NodeEval e = nodeStaticEval(t, 1, 55);
    EXPECT_EQ(e.raw, 55);
    EXPECT_EQ(e.eval, 55);
    t->netRules = true;
    e = nodeStaticEval(t, 1, 55);
    EXPECT_EQ(e.raw, 55);
    EXPECT_NE(e.eval, 55);
    EXPECT_EQ(t->evalStack[1], e.eval);
}

}  // namespace
