// The float network's forward pass and gradient, written as fixed-length loops over the hidden
// layer so that the compiler turns them into vector code.
#include "train/float_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/xorshift.h"

ParameterArray::ParameterArray() {
    values = static_cast<float*>(std::aligned_alloc(64, PARAMETER_SLOTS * sizeof(float)));
    if (!values) std::abort();
    std::memset(values, 0, PARAMETER_SLOTS * sizeof(float));
}

ParameterArray::~ParameterArray() { std::free(values); }

ParameterArray::ParameterArray(ParameterArray&& other) noexcept : values(other.values) { other.values = nullptr; }

ParameterArray& ParameterArray::operator=(ParameterArray&& other) noexcept {
    std::swap(values, other.values);
    return *this;
}

void initialiseNetwork(float* parameters, uint64_t seed) {
    XorShiftRandom random{seed ? seed : 1};
    auto uniform = [&](float limit) {
        return limit * (2.0f * static_cast<float>(random.next() >> 40) / float(1 << 24) - 1.0f);
    };
    std::memset(parameters, 0, PARAMETER_SLOTS * sizeof(float));
    for (size_t i = FEATURE_WEIGHTS_AT; i < FEATURE_BIAS_AT; i++) parameters[i] = uniform(0.1f);
    for (size_t i = OUTPUT_WEIGHTS_AT; i < OUTPUT_BIAS_AT; i++) parameters[i] = uniform(0.1f);
}

namespace {

inline float clipped(float x) { return std::min(std::max(x, 0.0f), 1.0f); }

}  // namespace

float forwardPass(const float* parameters, const TrainingSample& sample, HiddenLayer& hidden) {
    float* ours = hidden.accumulator[0];
    float* theirs = hidden.accumulator[1];
    const float* bias = parameters + FEATURE_BIAS_AT;
    for (int i = 0; i < HIDDEN; i++) ours[i] = theirs[i] = bias[i];
    for (int n = 0; n < sample.featureCount; n++) {
        const float* ourRow = parameters + size_t(sample.ours[n]) * HIDDEN;
        const float* theirRow = parameters + size_t(sample.theirs[n]) * HIDDEN;
        for (int i = 0; i < HIDDEN; i++) {
            ours[i] += ourRow[i];
            theirs[i] += theirRow[i];
        }
    }
    const float* weights = parameters + OUTPUT_WEIGHTS_AT;
    float lanes[16] = {};
    for (int i = 0; i < HIDDEN; i += 16)
        for (int k = 0; k < 16; k++) {
            float a = clipped(ours[i + k]), b = clipped(theirs[i + k]);
            lanes[k] += a * a * weights[i + k] + b * b * weights[HIDDEN + i + k];
        }
    float sum = parameters[OUTPUT_BIAS_AT];
    for (float lane : lanes) sum += lane;
    return sum;
}

void addGradient(const float* parameters, const TrainingSample& sample, const HiddenLayer& hidden,
                 float outputGradient, float* gradients) {
    const float* ours = hidden.accumulator[0];
    const float* theirs = hidden.accumulator[1];
    const float* weights = parameters + OUTPUT_WEIGHTS_AT;
    float* weightGradients = gradients + OUTPUT_WEIGHTS_AT;
    float* biasGradients = gradients + FEATURE_BIAS_AT;
    gradients[OUTPUT_BIAS_AT] += outputGradient;
    alignas(64) float ourDelta[HIDDEN];
    alignas(64) float theirDelta[HIDDEN];
    for (int i = 0; i < HIDDEN; i++) {
        float a = clipped(ours[i]), b = clipped(theirs[i]);
        weightGradients[i] += outputGradient * a * a;
        weightGradients[HIDDEN + i] += outputGradient * b * b;
        // d/dx clamp(x, 0, 1)^2 is 2x inside the line and 0 outside.
        ourDelta[i] = ours[i] < 1.0f ? 2.0f * a * outputGradient * weights[i] : 0.0f;
        theirDelta[i] = theirs[i] < 1.0f ? 2.0f * b * outputGradient * weights[HIDDEN + i] : 0.0f;
        biasGradients[i] += ourDelta[i] + theirDelta[i];
    }
    for (int n = 0; n < sample.featureCount; n++) {
        float* ourRow = gradients + size_t(sample.ours[n]) * HIDDEN;
        for (int i = 0; i < HIDDEN; i++) ourRow[i] += ourDelta[i];
        float* theirRow = gradients + size_t(sample.theirs[n]) * HIDDEN;
        for (int i = 0; i < HIDDEN; i++) theirRow[i] += theirDelta[i];
    }
}

SampleLoss sampleLoss(float output, float target, float scale) {
    // expectedResult(scale, output * NNUE_SCALE) = 1 / (1 + exp(-steepness * output)).
    const float steepness = scale * std::log(10.0f) * NNUE_SCALE / 400.0f;
    float predicted = 1.0f / (1.0f + std::exp(-steepness * output));
    float difference = predicted - target;
    return {difference * difference, 2.0f * difference * predicted * (1.0f - predicted) * steepness};
}
