// The match program's sequential test: the log-likelihood ratio against values worked out by hand,
// its bounds, the reading of --sprt, and the pairing of games that finish out of order.
#include <gtest/gtest.h>

#include <cmath>

#include "sprt.h"
#include "match/pair_counts.h"

namespace {

double expected(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

// The degenerate tables by their closed forms: the best distribution under a mean the pairs do not
// bracket keeps the seen outcome and moves the rest of the mass to 0 or 2 points. The full tables
// were maximised independently by a direct search over the distributions with each mean.
TEST(SprtRatio, MatchesHandWorkedValues) {
    struct Case {
        const char* what;
        PentanomialCounts counts;
        double elo0, elo1;
        double llr;
    };
    const Case cases[] = {
        {"no pairs", countsOf({0, 0, 0, 0, 0}), 0, 5, 0.0},
        {"every pair 1 point, zero variance", countsOf({0, 0, 50, 0, 0}), 0, 5, 50 * std::log(2 * (1 - expected(5)))},
        {"every pair won twice", countsOf({0, 0, 0, 0, 10}), 0, 100, 10 * std::log(expected(100) / 0.5)},
        {"every pair lost twice", countsOf({10, 0, 0, 0, 0}), 0, 100, 10 * std::log((1 - expected(100)) / 0.5)},
        {"every pair 1.5 points, zero variance", countsOf({0, 0, 0, 20, 0}), 0, 10, 20 * std::log(expected(10) / 0.5)},
        {"two outcomes around both means", countsOf({0, 6, 0, 14, 0}), 0, 20,
         14 * std::log((expected(20) - 0.25) / 0.25) + 6 * std::log((0.75 - expected(20)) / 0.25)},
        {"all five outcomes", countsOf({3, 14, 40, 25, 8}), 0, 5, 0.612157079608},
        {"all five outcomes, bounds below zero", countsOf({3, 14, 40, 25, 8}), -5, 0, 0.681873690998},
        {"the same mirrored", countsOf({8, 25, 40, 14, 3}), 0, 5, -0.681873690998},
        {"a strong engine 1", countsOf({1, 9, 30, 35, 25}), -10, 10, 5.402230242593},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sprtLogLikelihoodRatio(c.counts, c.elo0, c.elo1), c.llr, 1e-9) << c.what;
}

TEST(SprtRatio, BoundsFollowTheErrorRates) {
    SprtSettings settings;
    EXPECT_NEAR(sprtLowerBound(settings), std::log(0.05 / 0.95), 1e-12);
    EXPECT_NEAR(sprtUpperBound(settings), std::log(0.95 / 0.05), 1e-12);
    settings.alpha = 0.05;
    settings.beta = 0.1;
    EXPECT_NEAR(sprtLowerBound(settings), std::log(0.1 / 0.95), 1e-12);
    EXPECT_NEAR(sprtUpperBound(settings), std::log(0.9 / 0.05), 1e-12);
}

TEST(SprtSettingsText, ReadsBoundsAndRefusesBadOnes) {
    SprtSettings settings;
    ASSERT_TRUE(parseSprtSettings("0,5", settings));
    EXPECT_EQ(settings.elo0, 0);
    EXPECT_EQ(settings.elo1, 5);
    EXPECT_EQ(settings.alpha, 0.05);
    EXPECT_EQ(settings.beta, 0.05);
    ASSERT_TRUE(parseSprtSettings("-1.5,3.5,0.1,0.2", settings));
    EXPECT_EQ(settings.elo0, -1.5);
    EXPECT_EQ(settings.elo1, 3.5);
    EXPECT_EQ(settings.alpha, 0.1);
    EXPECT_EQ(settings.beta, 0.2);
    for (const char* bad : {"", "5", "5,0", "2,2", "0,5,0.05", "0,5,0.05,0.05,1", "0,5,", ",0,5", "0,,5", "a,5",
                            "0,5x", "nan,5", "0,inf", "-2000,5", "0,1001", "0,5,0,0.05", "0,5,0.05,-0.1",
                            "0,5,0.6,0.4", "0,5,1,0.5"}) {
        SprtSettings untouched;
        untouched.elo1 = 7;
        EXPECT_FALSE(parseSprtSettings(bad, untouched)) << bad;
        EXPECT_EQ(untouched.elo1, 7) << bad;
    }
}

// Games 2k and 2k + 1 make pair k however the games finish; a pair counts once, when its second
// game is in.
TEST(SequentialTestPairs, PairsGamesByOpeningNotByFinishingOrder) {
    SequentialTest test;
    test.settings.elo1 = 5;
    EXPECT_FALSE(recordTestGame(test, 1, 0.5));
    EXPECT_FALSE(recordTestGame(test, 2, 0.0));
    EXPECT_FALSE(recordTestGame(test, 5, 1.0));
    EXPECT_TRUE(recordTestGame(test, 0, 1.0));  // pair 0: 1.5 points
    EXPECT_FALSE(recordTestGame(test, 6, 0.5));
    EXPECT_TRUE(recordTestGame(test, 3, 0.0));  // pair 1: 0 points
    EXPECT_TRUE(recordTestGame(test, 4, 1.0));  // pair 2: 2 points
    const PentanomialCounts expectedCounts = countsOf({1, 0, 0, 1, 1});
    for (int i = 0; i < PAIR_OUTCOMES; i++) EXPECT_EQ(test.paired.counts.pairs[i], expectedCounts.pairs[i]) << i;
    EXPECT_EQ(pairsCounted(test.paired.counts), 3);
    EXPECT_EQ(test.paired.unpaired.size(), 1u);  // game 6 waits for game 7
    EXPECT_DOUBLE_EQ(test.llr, sprtLogLikelihoodRatio(expectedCounts, 0, 5));
    EXPECT_EQ(test.verdict, SprtVerdict::NONE);
}

TEST(SequentialTestPairs, VerdictsAtTheBoundsAndCountsFrozenAfter) {
    SequentialTest winning;
    winning.settings.elo1 = 200;  // every pair won twice adds log(0.76 / 0.5), about 0.42
    int game = 0;
    while (winning.verdict == SprtVerdict::NONE && game < 100) recordTestGame(winning, game++, 1.0);
    EXPECT_EQ(winning.verdict, SprtVerdict::H1);
    EXPECT_EQ(pairsCounted(winning.paired.counts), 8);
    EXPECT_GE(winning.llr, sprtUpperBound(winning.settings));
    EXPECT_FALSE(recordTestGame(winning, game++, 0.0));
    EXPECT_FALSE(recordTestGame(winning, game++, 0.0));
    EXPECT_EQ(pairsCounted(winning.paired.counts), 8);
    EXPECT_EQ(winning.verdict, SprtVerdict::H1);

    SequentialTest drawing;  // drawn pairs against H1 = 5: log(2 (1 - mu1)), about -0.0145 a pair
    drawing.settings.elo1 = 5;
    game = 0;
    while (drawing.verdict == SprtVerdict::NONE && game < 1000) recordTestGame(drawing, game++, 0.5);
    EXPECT_EQ(drawing.verdict, SprtVerdict::H0);
    EXPECT_EQ(pairsCounted(drawing.paired.counts), 204);
    EXPECT_LE(drawing.llr, sprtLowerBound(drawing.settings));

    EXPECT_STREQ(verdictText(SprtVerdict::H0), "H0 accepted");
    EXPECT_STREQ(verdictText(SprtVerdict::H1), "H1 accepted");
    EXPECT_STREQ(verdictText(SprtVerdict::NONE), "inconclusive");
}

}  // namespace
