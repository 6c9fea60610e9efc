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
    float weightDecay;
};

// The output bias needs no limit for the net's arithmetic; a generous one keeps it finite. A net
// without buckets has no buckets' rows: their block is empty.
std::array<Block, 5> blocksOf(const TrainerShape& shape, const AdamWSettings& settings) {
    const size_t factorEnd = shape.kingBuckets ? size_t(NNUE_INPUTS) * HIDDEN : shape.featureBiasAt;
    const float bucketDecay = settings.bucketWeightDecay >= 0 ? settings.bucketWeightDecay : settings.weightDecay;
    return {{
        {FEATURE_WEIGHTS_AT, factorEnd, FEATURE_LIMIT, settings.weightDecay},
        {factorEnd, shape.featureBiasAt, FEATURE_LIMIT, bucketDecay},
        {shape.featureBiasAt, shape.outputWeightsAt, FEATURE_LIMIT, 0.0f},
        {shape.outputWeightsAt, shape.outputBiasAt, OUTPUT_LIMIT, settings.weightDecay},
        {shape.outputBiasAt, shape.parameterCount, 1000.0f, 0.0f},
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
    for (const Block& block : blocksOf(SHAPE, settings)) {
        size_t j = std::max(begin, block.begin), to = std::min(end, block.end);
        const float decay = 1.0f - step.rate * block.weightDecay;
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
