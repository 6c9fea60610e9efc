// AdamW: moment estimates with bias correction and weight decay apart from the gradient.
#include "train/adamw.h"

#include <algorithm>
#include <cmath>

namespace {

struct Block {
    size_t begin, end;
    float limit;
    bool decays;
};

// The output bias needs no limit for the net's arithmetic; a generous one keeps it finite.
constexpr Block Blocks[] = {
    {FEATURE_WEIGHTS_AT, FEATURE_BIAS_AT, FEATURE_LIMIT, true},
    {FEATURE_BIAS_AT, OUTPUT_WEIGHTS_AT, FEATURE_LIMIT, false},
    {OUTPUT_WEIGHTS_AT, OUTPUT_BIAS_AT, OUTPUT_LIMIT, true},
    {OUTPUT_BIAS_AT, PARAMETER_COUNT, 1000.0f, false},
};

}  // namespace

void adamwUpdate(float* parameters, const float* gradients, AdamWState& state, const AdamWSettings& settings,
                 size_t begin, size_t end, uint64_t step, float rate) {
    float* first = state.firstMoment.data();
    float* second = state.secondMoment.data();
    const float firstCorrection = 1.0f / (1.0f - std::pow(settings.beta1, float(step)));
    const float secondCorrection = 1.0f / (1.0f - std::pow(settings.beta2, float(step)));
    for (const Block& block : Blocks) {
        size_t from = std::max(begin, block.begin), to = std::min(end, block.end);
        const float decay = block.decays ? 1.0f - rate * settings.weightDecay : 1.0f;
        for (size_t j = from; j < to; j++) {
            float g = gradients[j];
            first[j] = settings.beta1 * first[j] + (1.0f - settings.beta1) * g;
            second[j] = settings.beta2 * second[j] + (1.0f - settings.beta2) * g * g;
            float update = first[j] * firstCorrection / (std::sqrt(second[j] * secondCorrection) + settings.epsilon);
            float value = parameters[j] * decay - rate * update;
            parameters[j] = std::min(std::max(value, -block.limit), block.limit);
        }
    }
}
