// The sequential probability ratio test of a match: game pairs (one opening, the colours reversed)
// counted by their five outcomes, and the log-likelihood ratio of engine 1 being ELO1 rather than
// ELO0 stronger, checked against bounds set by the error rates before the match.
#pragma once

#include <string>

#include "pairs.h"

struct SprtSettings {
    double elo0 = 0, elo1 = 0;  // logistic Elo of engine 1 over engine 2 under H0 and under H1
    double alpha = 0.05;        // the chance of accepting H1 when H0 holds
    double beta = 0.05;         // the chance of accepting H0 when H1 holds
};

enum class SprtVerdict { NONE, H0, H1 };

// The test in a running match. Games are recorded as they finish, in any order; a pair counts once
// both its games are in. Once a bound is crossed the counts and the verdict stay as they were.
struct SequentialTest {
    SprtSettings settings;
    PairTally paired;
    double llr = 0;
    SprtVerdict verdict = SprtVerdict::NONE;
};

// "ELO0,ELO1" or "ELO0,ELO1,ALPHA,BETA"; false unless ELO0 < ELO1, both within +/-1000, and both
// error rates lie in (0, 1) with a sum below 1.
bool parseSprtSettings(const std::string& text, SprtSettings& settings);

// The log-likelihood ratio of H1 against H0 for these counts (0 with no pairs).
double sprtLogLikelihoodRatio(const PentanomialCounts& counts, double elo0, double elo1);
// The bounds: at or below the lower one H0 is accepted, at or above the upper one H1.
double sprtLowerBound(const SprtSettings& settings);
double sprtUpperBound(const SprtSettings& settings);

// Records game `gameIndex` (games 2k and 2k + 1 are pair k) with engine 1's points in it; true when
// that completed a pair that the test counted.
bool recordTestGame(SequentialTest& test, int gameIndex, double firstScore);
const char* verdictText(SprtVerdict verdict);
