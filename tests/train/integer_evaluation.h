// The quantised net's integer evaluation of a training sample, written out term by term as the
// net file's format defines it, to check the trainer's export against.
#pragma once

#include <algorithm>
#include <cstdint>

#include "eval/nnue/net_format.h"
#include "train/training_sample.h"

inline int integerEvaluation(const NetWeights& net, const TrainingSample& sample) {
    int32_t accumulator[2][NNUE_HIDDEN];
    for (int p = 0; p < 2; p++) {
        const uint16_t* features = p == 0 ? sample.ours : sample.theirs;
        for (int i = 0; i < NNUE_HIDDEN; i++) {
            int32_t sum = net.featureBias[i];
            for (int n = 0; n < sample.featureCount; n++) sum += net.featureWeights[features[n]][i];
            accumulator[p][i] = sum;
        }
    }
    int32_t sum = 0;
    for (int p = 0; p < 2; p++)
        for (int i = 0; i < NNUE_HIDDEN; i++) {
            int32_t a = std::clamp(accumulator[p][i], 0, NNUE_QA);
            sum += a * a * net.outputWeights[p * NNUE_HIDDEN + i];
        }
    return static_cast<int>((int64_t(sum / NNUE_QA) + net.outputBias) * NNUE_SCALE / (NNUE_QA * NNUE_QB));
}
