// Rounding the float weights to the net file's integers.
#include "train/quantise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "eval/nnue/accumulator.h"
#include "eval/nnue/net_kernels.h"
#include "train/float_network.h"

namespace {

// Converts the float parameters to the integers of the engine's net, writes that net to disk and
// evaluates samples with it. Export and evaluation share one layout: `quantiseNetwork` fills a
// NetWeights, which is either serialised or read by the engine's kernels.
int16_t quantised(float value, float factor, float limit) {
    // Clipping comes first so that the rounded product fits the 16-bit cast.
    float clipped = std::min(std::max(value, -limit), limit);
    return static_cast<int16_t>(std::lround(clipped * factor));
}

}  // namespace

void quantiseNetwork(const float* parameters, NetWeights& out) {
    for (int f = 0; f < NNUE_INPUTS; f++)
        for (int i = 0; i < HIDDEN; i++)
            out.featureWeights[f][i] = quantised(parameters[FEATURE_WEIGHTS_AT + size_t(f) * HIDDEN + i], NNUE_QA, FEATURE_LIMIT);
    for (int i = 0; i < HIDDEN; i++) out.featureBias[i] = quantised(parameters[FEATURE_BIAS_AT + i], NNUE_QA, FEATURE_LIMIT);
    for (int bucket = 0; bucket < NNUE_OUTPUT_BUCKETS; bucket++) {
        for (size_t i = 0; i < OUTPUT_HEAD_WEIGHTS; i++)
            out.outputWeights[bucket][i] = quantised(parameters[outputWeightsAt(bucket) + i], NNUE_QB, OUTPUT_LIMIT);
        // Worked in double so that the product with both factors is not cut to float precision
        // before rounding.
        out.outputBias[bucket] =
            static_cast<int32_t>(std::lround(double(parameters[outputBiasAt(bucket)]) * NNUE_QA * NNUE_QB));
    }
}

bool exportNetwork(const float* parameters, const char* path) {
    auto net = std::make_unique<NetWeights>();
    quantiseNetwork(parameters, *net);
    auto image = std::make_unique<unsigned char[]>(NNUE_FILE_BYTES);
    writeNet(*net, image.get());
    std::string temporary = std::string(path) + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(image.get(), 1, NNUE_FILE_BYTES, file) == NNUE_FILE_BYTES;
    // fclose stands first so the file is closed even after a short write. It also flushes, so its
    // failure counts as a write error.
    written = std::fclose(file) == 0 && written;
    return written && std::rename(temporary.c_str(), path) == 0;
}

int quantisedEvaluation(const NetWeights& net, const TrainingSample& sample) {
    alignas(64) int16_t accumulator[2][NNUE_HIDDEN];
    // Room for 32 features a side; featureCount must not exceed that.
    const int16_t* rows[32];
    for (int p = 0; p < 2; p++) {
        const uint16_t* features = p == 0 ? sample.ours : sample.theirs;
        for (int n = 0; n < sample.featureCount; n++) rows[n] = net.featureWeights[features[n]];
        // Builds each half from the bias plus its active rows, with no rows to subtract.
        NET_KERNELS.updateRows(accumulator[p], net.featureBias, rows, sample.featureCount, nullptr, 0);
    }
    return netEvaluation(net, accumulator[0], accumulator[1], nnueOutputBucket(sample.featureCount));
}
