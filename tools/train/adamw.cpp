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

AdamWStep adamwStep(const AdamWSettings& settings, uint64_t step, float rate) {
    return {rate, 1.0f / (1.0f - std::pow(settings.beta1, float(step))),
            1.0f / (1.0f - std::pow(settings.beta2, float(step)))};
}

void adamwUpdate(float* parameters, AdamWState& state, const AdamWSettings& settings, const AdamWStep& step,
                 size_t begin, size_t count, const float* gradientSums, float gradientScale) {
    float* first = state.firstMoment.data();
    float* second = state.secondMoment.data();
    const size_t end = begin + count;
    for (const Block& block : Blocks) {
        size_t from = std::max(begin, block.begin), to = std::min(end, block.end);
        const float decay = block.decays ? 1.0f - step.rate * settings.weightDecay : 1.0f;
        for (size_t j = from; j < to; j++) {
            float g = gradientSums[j - begin] * gradientScale;
            first[j] = settings.beta1 * first[j] + (1.0f - settings.beta1) * g;
            second[j] = settings.beta2 * second[j] + (1.0f - settings.beta2) * g * g;
            float update =
                first[j] * step.firstCorrection / (std::sqrt(second[j] * step.secondCorrection) + settings.epsilon);
            float value = parameters[j] * decay - step.rate * update;
            parameters[j] = std::min(std::max(value, -block.limit), block.limit);
        }
    }
}
