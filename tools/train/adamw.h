// The AdamW optimiser over the flat parameter array, with the clipping that keeps every weight
// inside what the quantised net can hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "train/float_network.h"

struct AdamWSettings {
    float beta1 = 0.9f;
    float beta2 = 0.999f;
    float epsilon = 1e-8f;
    float weightDecay = 0.1f;  // decoupled, on the weights only (not the biases)
    // The decay of a bucketed net's buckets' own rows (not the shared factor's); below zero, the
    // weights' decay. A larger one keeps the buckets near the factor, where few positions teach them.
    float bucketWeightDecay = -1.0f;
};

struct AdamWState {
    ParameterArray firstMoment;
    ParameterArray secondMoment;
    uint64_t steps = 0;  // updates made so far
};

// The factors of the `step`-th update (counting from 1) at learning rate `rate`, shared by every
// parameter.
struct AdamWStep {
    float rate;
    float firstCorrection;
    float secondCorrection;
};
AdamWStep adamwStep(const AdamWSettings& settings, uint64_t step, float rate);

// Updates parameters [begin, begin + count) with the gradients gradientSums[0 .. count) times
// `gradientScale` (a batch's sums and one over its size); each weight is clipped to its limit
// afterwards.
void adamwUpdate(float* parameters, AdamWState& state, const AdamWSettings& settings, const AdamWStep& step,
                 size_t begin, size_t count, const float* gradientSums, float gradientScale);
