// The match's Elo estimates by games and by game pairs, against figures worked out by hand from
// the score and its variance, and on the degenerate scores that leave them undefined.
#include <gtest/gtest.h>

#include <cmath>

#include "elo.h"
#include "match/pair_counts.h"

namespace {

TEST(EloEstimate, ByPairsAndByGamesMatchHandWorkedValues) {
    // 2000 games, +465 =1126 -409, whose 1000 pairs scored 0 to 2 points 4, 231, 481, 273 and 11
    // times: the same score either way, a smaller error by pairs.
    EloEstimate byGames = eloEstimate(465, 1126, 409);
    EloEstimate byPairs = eloEstimateOfPairs(countsOf({4, 231, 481, 273, 11}));
    ASSERT_TRUE(byGames.defined && byPairs.defined);
    EXPECT_NEAR(byGames.difference, 9.731, 0.001);
    EXPECT_NEAR(byPairs.difference, 9.731, 0.001);
    EXPECT_NEAR(byGames.margin, 10.068, 0.001);
    EXPECT_NEAR(byPairs.margin, 8.071, 0.001);

    EloEstimate ahead = eloEstimateOfPairs(countsOf({6, 164, 497, 315, 18}));
    EXPECT_NEAR(ahead.difference, 30.479, 0.001);
    EXPECT_NEAR(ahead.margin, 8.007, 0.001);
    EloEstimate behind = eloEstimateOfPairs(countsOf({18, 315, 497, 164, 6}));
    EXPECT_NEAR(behind.difference, -30.479, 0.001);
    EXPECT_NEAR(behind.margin, 8.007, 0.001);
}

TEST(EloEstimate, EvenAndDegenerateScores) {
    EloEstimate even = eloEstimateOfPairs(countsOf({10, 20, 40, 20, 10}));
    ASSERT_TRUE(even.defined);
    EXPECT_EQ(even.difference, 0.0);
    EXPECT_FALSE(std::signbit(even.difference));

    // Every pair won: no finite Elo. Two pairs far apart: a score, but an interval past 0 or 1.
    EloEstimate allWon = eloEstimateOfPairs(countsOf({0, 0, 0, 0, 5}));
    EXPECT_FALSE(allWon.defined);
    EXPECT_TRUE(std::isinf(allWon.margin));
    EloEstimate twoPairs = eloEstimateOfPairs(countsOf({1, 0, 0, 0, 1}));
    EXPECT_TRUE(twoPairs.defined);
    EXPECT_TRUE(std::isinf(twoPairs.margin));

    EloEstimate none = eloEstimateOfPairs(PentanomialCounts{});
    EXPECT_FALSE(none.defined);
    EXPECT_EQ(none.margin, 0.0);
    EXPECT_FALSE(eloEstimate(0, 0, 7).defined);
}

}  // namespace
