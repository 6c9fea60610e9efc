// AdamW: moment estimates with bias correction and weight decay apart from the gradient.
#include "train/adamw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "train/lanes.h"

namespace {

struct Block {
    size_t begin, end;
    float limit;
    bool decays;
};

// The output bias needs no limit for the net's arithmetic; a generous one keeps it finite.
std::array<Block, 4> blocksOf(const TrainerShape& shape) {
    return {{
        {FEATURE_WEIGHTS_AT, shape.featureBiasAt, FEATURE_LIMIT, true},
        {shape.featureBiasAt, shape.outputWeightsAt, FEATURE_LIMIT, false},
        {shape.outputWeightsAt, shape.outputBiasAt, OUTPUT_LIMIT, true},
        {shape.outputBiasAt, shape.parameterCount, 1000.0f, false},
    }};
}

}  // namespace

AdamWStep adamwStep(const AdamWSettings& settings, uint64_t step, float rate) {
    return {rate, 1.0f / (1.0f - std::pow(settings.beta1, float(step))),
            1.0f / (1.0f - std::pow(settings.beta2, float(step)))};
}

namespace {

// One update of a float or of a vector of them: the same operations in the same order either
// way, so that the vector loop and its scalar remainder agree to the bit.
template <typename Value>
Value updatedValue(Value parameter, Value& first, Value& second, Value gradient, const AdamWSettings& settings,
                   const AdamWStep& step, float decay, float limit) {
    first = settings.beta1 * first + (1.0f - settings.beta1) * gradient;
    second = settings.beta2 * second + (1.0f - settings.beta2) * gradient * gradient;
    Value update = first * step.firstCorrection / (squareRoot(second * step.secondCorrection) + settings.epsilon);
    Value value = parameter * decay - step.rate * update;
    value = value < -limit ? -limit : value;
    return value > limit ? limit : value;
}

}  // namespace

void adamwUpdate(float* parameters, AdamWState& state, const AdamWSettings& givenSettings, const AdamWStep& givenStep,
                 size_t begin, size_t count, const float* gradientSums, float gradientScale) {
    // Copies, which the stores below cannot reach, so that they stay in registers.
    const AdamWSettings settings = givenSettings;
    const AdamWStep step = givenStep;
    float* first = state.firstMoment.data();
    float* second = state.secondMoment.data();
    const size_t end = begin + count;
    for (const Block& block : blocksOf(SHAPE)) {
        size_t j = std::max(begin, block.begin), to = std::min(end, block.end);
        const float decay = block.decays ? 1.0f - step.rate * settings.weightDecay : 1.0f;
        // The blocks start on whole vectors of the aligned arrays; so does every caller's range.
        for (; j + LANES <= to && j % LANES == 0; j += LANES) {
            const Lanes gradient = *reinterpret_cast<const UnalignedLanes*>(gradientSums + (j - begin)) * gradientScale;
            *lanesAt(parameters + j) = updatedValue(*lanesAt(parameters + j), *lanesAt(first + j), *lanesAt(second + j),
                                                    gradient, settings, step, decay, block.limit);
        }
        for (; j < to; j++)
            parameters[j] = updatedValue(parameters[j], first[j], second[j], gradientSums[j - begin] * gradientScale,
                                         settings, step, decay, block.limit);
    }
}
