// Simultaneous perturbation stochastic approximation over the search's tunable values: each batch
// plays theta + c_k delta against theta - c_k delta (delta a random sign a value) and moves theta
// by a_k (wins - losses) delta / c_k, with c_k = c / (k + 1)^gamma and a_k = a / (A + k + 1)^alpha,
// k the number of game pairs before the batch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SpsaParameter {
    std::string name;
    double start = 0;  // the value the run began with
    double value = 0;  // theta
    double min = 0, max = 0;
    double cEnd = 1;   // the perturbation of the run's last pair (the table's step)
    double rEnd = 0.002;  // a_k / c_k^2 at the run's last pair
};

struct SpsaState {
    int64_t iterations = 0;  // game pairs the run is planned for; c and a are scaled to end there
    double alpha = 0.602;
    double gamma = 0.101;
    double stability = 0;  // A, by default a tenth of the iterations
    int64_t pairs = 0;     // game pairs played and applied
    int64_t wins = 0, draws = 0, losses = 0;  // of theta + c_k delta, over all pairs
    uint64_t random = 1;   // the state of the generator of the next perturbation's signs
    int64_t firstOpening = 0;  // the opening of pair 0; pair k plays opening firstOpening + k
    std::vector<SpsaParameter> parameters;
};

// One batch: its first pair, the signs drawn, and the two engines' values (theta +- c_k delta,
// kept inside the range and rounded for the engine's integer options).
struct Perturbation {
    int64_t iteration = 0;
    std::vector<int> signs;
    std::vector<double> c;  // c_k of each value
    std::vector<int> plus, minus;
};

struct BatchResult {
    int wins = 0, draws = 0, losses = 0;  // of the plus engine
};

double perturbationAt(const SpsaState& state, const SpsaParameter& p, int64_t k);
double learningRateAt(const SpsaState& state, const SpsaParameter& p, int64_t k);  // a_k

// Draws the signs for the batch whose first pair is `iteration`, advancing state.random.
Perturbation perturb(SpsaState& state, int64_t iteration);

// Moves theta by the batch's result (theta may have moved since the batch began: the step is
// taken from where it is now, as asynchronous SPSA does) and counts the games.
void applyResult(SpsaState& state, const Perturbation& batch, const BatchResult& result);
