/*
 * Turns match results into an Elo difference with an error margin. Both public estimates reduce
 * their results to shares of a point with counts, and one helper takes the mean and variance and
 * carries them through the logistic curve.
 */
#include "elo.h"

#include <cmath>
#include <limits>

namespace {

// The estimate from samples that each score shares[i] (0 to 1), counts[i] of them.
EloEstimate estimateOfShares(const double* shares, const int64_t* counts, int outcomes) {
    EloEstimate estimate;
    double samples = 0, points = 0;
    for (int i = 0; i < outcomes; i++) {
        samples += counts[i];
        points += counts[i] * shares[i];
    }
    if (samples == 0) return estimate;
    double score = points / samples;
    estimate.margin = std::numeric_limits<double>::infinity();
    // The curve is infinite at 0 and 1, so a one-sided result stays undefined with an infinite
    // margin.
    if (score <= 0.0 || score >= 1.0) return estimate;
    double variance = 0;
    for (int i = 0; i < outcomes; i++) variance += counts[i] * (shares[i] - score) * (shares[i] - score);
    variance /= samples;
    double scoreMargin = 1.96 * std::sqrt(variance / samples);
    estimate.difference = eloOfScore(score) + 0.0;  // an even score reports 0.0, not -0.0
    estimate.defined = true;
    double low = score - scoreMargin, high = score + scoreMargin;
    // The curve bends, so the margin is half the distance between the converted ends: 50 wins and
    // 50 losses give 0.402 to 0.598, about 69 Elo either way. An interval reaching 0 or 1 keeps
    // the infinite margin.
    if (low > 0.0 && high < 1.0) estimate.margin = (eloOfScore(high) - eloOfScore(low)) / 2.0;
    return estimate;
}

}  // namespace

double scoreOfElo(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

double eloOfScore(double score) { return -400.0 * std::log10(1.0 / score - 1.0); }

EloEstimate eloEstimate(int wins, int draws, int losses) {
    const double shares[] = {1.0, 0.5, 0.0};
    const int64_t counts[] = {wins, draws, losses};
    return estimateOfShares(shares, counts, 3);
}

EloEstimate eloEstimateOfPairs(const PentanomialCounts& counts) {
    const double shares[PAIR_OUTCOMES] = {0.0, 0.25, 0.5, 0.75, 1.0};
    return estimateOfShares(shares, counts.pairs, PAIR_OUTCOMES);
}
