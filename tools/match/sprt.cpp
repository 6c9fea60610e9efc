#include "sprt.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "elo.h"

// The generalised test in its exact multinomial form: each hypothesis fixes only the mean pair
// score, and the likelihood of the counts is maximised over all pentanomial distributions with that
// mean. Unlike the normal approximation this stays finite and sensible on the early, degenerate
// tables (every pair drawn, every pair won): all-won pairs add log(mu1 / mu0) a pair, all-drawn
// pairs at ELO0 = 0 add log(2 (1 - mu1)).

namespace {

constexpr double ELO_LIMIT = 1000;  // beyond it the expected score is too close to 0 or 1 to test

// A pair's points as a share of its two games: 0, 0.25, 0.5, 0.75 or 1.
double pairShare(int outcome) { return outcome / 4.0; }

// With c_i = share_i - mu, the mean-constrained maximum of sum n_i log p_i is reached at
// p_i = (n_i / N) / (1 + lambda c_i), where lambda maximises the concave
// f(lambda) = sum n_i log(1 + lambda c_i) over the lambdas that keep every 1 + lambda c_i >= 0,
// that is [-1 / (1 - mu), 1 / mu]. At an end of that range the mass the seen outcomes leave goes to
// the unseen outcome of 0 or 2 points. The maximum is then sum n_i log(n_i / N) - f(lambda).
double dualValue(const PentanomialCounts& counts, double mu, double lambda) {
    double value = 0;
    for (int i = 0; i < PAIR_OUTCOMES; i++)
        if (counts.pairs[i]) value += counts.pairs[i] * std::log(1.0 + lambda * (pairShare(i) - mu));
    return value;
}

double dualSlope(const PentanomialCounts& counts, double mu, double lambda) {
    double slope = 0;
    for (int i = 0; i < PAIR_OUTCOMES; i++) {
        if (!counts.pairs[i]) continue;
        double c = pairShare(i) - mu;
        double factor = 1.0 + lambda * c;
        if (factor <= 0) return c > 0 ? HUGE_VAL : -HUGE_VAL;  // past the end this outcome allows
        slope += counts.pairs[i] * c / factor;
    }
    return slope;
}

// max f over the allowed lambdas: how much less likely the counts are under the best distribution
// with mean `mu` than under their own frequencies, in log-likelihood.
double likelihoodShortfall(const PentanomialCounts& counts, double mu) {
    double low = -1.0 / (1.0 - mu), high = 1.0 / mu;
    double lambda;
    if (!counts.pairs[PAIR_OUTCOMES - 1] && dualSlope(counts, mu, low) <= 0) {
        lambda = low;
    } else if (!counts.pairs[0] && dualSlope(counts, mu, high) >= 0) {
        lambda = high;
    } else {
        // The slope falls with lambda; a hundred halvings leave the range below 1e-29.
        for (int step = 0; step < 100; step++) {
            double middle = 0.5 * (low + high);
            if (dualSlope(counts, mu, middle) > 0) low = middle;
            else high = middle;
        }
        lambda = 0.5 * (low + high);
    }
    return dualValue(counts, mu, lambda);
}

bool readNumber(const std::string& text, double& number) {
    if (text.empty()) return false;
    char* end;
    number = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(number);
}

}  // namespace

bool parseSprtSettings(const std::string& text, SprtSettings& settings) {
    std::vector<double> numbers;
    std::istringstream fields(text);
    std::string field;
    while (std::getline(fields, field, ',')) {
        double number;
        if (!readNumber(field, number)) return false;
        numbers.push_back(number);
    }
    if (!text.empty() && text.back() == ',') return false;
    if (numbers.size() != 2 && numbers.size() != 4) return false;
    SprtSettings parsed;
    parsed.elo0 = numbers[0];
    parsed.elo1 = numbers[1];
    if (numbers.size() == 4) {
        parsed.alpha = numbers[2];
        parsed.beta = numbers[3];
    }
    if (!(parsed.elo0 < parsed.elo1) || parsed.elo0 < -ELO_LIMIT || parsed.elo1 > ELO_LIMIT) return false;
    if (!(parsed.alpha > 0 && parsed.beta > 0 && parsed.alpha + parsed.beta < 1)) return false;
    settings = parsed;
    return true;
}

double sprtLogLikelihoodRatio(const PentanomialCounts& counts, double elo0, double elo1) {
    if (pairsCounted(counts) == 0) return 0;
    return likelihoodShortfall(counts, scoreOfElo(elo0)) - likelihoodShortfall(counts, scoreOfElo(elo1));
}

double sprtLowerBound(const SprtSettings& settings) { return std::log(settings.beta / (1.0 - settings.alpha)); }

double sprtUpperBound(const SprtSettings& settings) { return std::log((1.0 - settings.beta) / settings.alpha); }

bool recordTestGame(SequentialTest& test, int gameIndex, double firstScore) {
    if (test.verdict != SprtVerdict::NONE || !recordPairedGame(test.paired, gameIndex, firstScore)) return false;
    test.llr = sprtLogLikelihoodRatio(test.paired.counts, test.settings.elo0, test.settings.elo1);
    if (test.llr >= sprtUpperBound(test.settings)) test.verdict = SprtVerdict::H1;
    else if (test.llr <= sprtLowerBound(test.settings)) test.verdict = SprtVerdict::H0;
    return true;
}

const char* verdictText(SprtVerdict verdict) {
    switch (verdict) {
    case SprtVerdict::H0: return "H0 accepted";
    case SprtVerdict::H1: return "H1 accepted";
    default: return "inconclusive";
    }
}
