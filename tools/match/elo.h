// Elo difference from a match score, with the 95% error margin from the variance of the score
// between games, or between game pairs.
#pragma once

#include "pairs.h"

struct EloEstimate {
    double difference = 0;
    double margin = 0;  // half the width of the 95% interval; infinite when undefined
    bool defined = false;
};

EloEstimate eloEstimate(int wins, int draws, int losses);
// By game pairs: each pair's share of its two points is one sample.
EloEstimate eloEstimateOfPairs(const PentanomialCounts& counts);

// The logistic Elo curve both ways: a game's expected score at an Elo difference, and back.
double scoreOfElo(double elo);
double eloOfScore(double score);
