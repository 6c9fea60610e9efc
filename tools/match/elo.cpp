/*
 * Turns win, draw and loss counts into an Elo difference through the logistic curve, with a margin
 * from the spread of single-game results.
 */
#include "elo.h"

#include <cmath>
#include <limits>

double scoreOfElo(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

double eloOfScore(double score) { return -400.0 * std::log10(1.0 / score - 1.0); }

EloEstimate eloEstimate(int wins, int draws, int losses) {
    EloEstimate estimate;
    int games = wins + draws + losses;
    if (games == 0) return estimate;
    double score = (wins + 0.5 * draws) / games;
    estimate.margin = std::numeric_limits<double>::infinity();
    // A score of 0 or 1 has no finite Elo, so the margin stays infinite and `defined` false.
    if (score <= 0.0 || score >= 1.0) return estimate;
    double variance = (wins * (1.0 - score) * (1.0 - score) + draws * (0.5 - score) * (0.5 - score) +
                       losses * score * score) / games;
    double scoreMargin = 1.96 * std::sqrt(variance / games);
    estimate.difference = eloOfScore(score) + 0.0;  // an even score reports 0.0, not -0.0
    estimate.defined = true;
    double low = score - scoreMargin, high = score + scoreMargin;
    // An interval that reaches 0 or 1 likewise keeps the infinite margin.
    if (low > 0.0 && high < 1.0) estimate.margin = (eloOfScore(high) - eloOfScore(low)) / 2.0;
    return estimate;
}
