// The perturbation and the update rule of the tuner, with the decays of c_k and a_k.
#include "spsa.h"

#include <algorithm>
#include <cmath>

#include "board/xorshift.h"

double perturbationAt(const SpsaState& state, const SpsaParameter& p, int64_t k) {
    // c is chosen so that the last pair's perturbation is cEnd.
    double c = p.cEnd * std::pow(static_cast<double>(state.iterations), state.gamma);
    return c / std::pow(static_cast<double>(k + 1), state.gamma);
}

double learningRateAt(const SpsaState& state, const SpsaParameter& p, int64_t k) {
    // a is chosen so that the last pair's a_k / c_k^2 is rEnd.
    double a = p.rEnd * p.cEnd * p.cEnd * std::pow(state.stability + static_cast<double>(state.iterations), state.alpha);
    return a / std::pow(state.stability + static_cast<double>(k + 1), state.alpha);
}

Perturbation perturb(SpsaState& state, int64_t iteration) {
    Perturbation batch;
    batch.iteration = iteration;
    XorShiftRandom random{state.random};
    for (const SpsaParameter& p : state.parameters) {
        int sign = (random.next() >> 63) ? 1 : -1;
        double c = perturbationAt(state, p, iteration);
        batch.signs.push_back(sign);
        batch.c.push_back(c);
        batch.plus.push_back(static_cast<int>(std::lround(std::clamp(p.value + c * sign, p.min, p.max))));
        batch.minus.push_back(static_cast<int>(std::lround(std::clamp(p.value - c * sign, p.min, p.max))));
    }
    state.random = random.state;
    return batch;
}

void applyResult(SpsaState& state, const Perturbation& batch, const BatchResult& result) {
    const int score = result.wins - result.losses;
    for (size_t i = 0; i < state.parameters.size(); i++) {
        SpsaParameter& p = state.parameters[i];
        double step = learningRateAt(state, p, batch.iteration) * score * batch.signs[i] / batch.c[i];
        p.value = std::clamp(p.value + step, p.min, p.max);
    }
    state.wins += result.wins;
    state.draws += result.draws;
    state.losses += result.losses;
    state.pairs += (result.wins + result.draws + result.losses) / 2;
}
