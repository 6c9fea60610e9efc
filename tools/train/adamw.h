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
};

struct AdamWState {
    ParameterArray firstMoment;
    ParameterArray secondMoment;
    uint64_t steps = 0;  // updates made so far
};

// One update of parameters [begin, end) with the mean gradient `gradients` as the `step`-th update
// (counting from 1), at learning rate `rate`; each weight is clipped to its limit afterwards.
void adamwUpdate(float* parameters, const float* gradients, AdamWState& state, const AdamWSettings& settings,
                 size_t begin, size_t end, uint64_t step, float rate);
