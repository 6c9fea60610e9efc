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

// The clamp comes before the scaling, so the limit is in float units and the largest result is
// limit times factor, which has to fit an int16. lround rounds halves away from zero: 2.5 after
// scaling becomes 3, and -2.5 becomes -3.
int16_t quantised(float value, float factor, float limit) {
    float clipped = std::min(std::max(value, -limit), limit);
    return static_cast<int16_t>(std::lround(clipped * factor));
}

// Scaled in double because the product of both factors leaves a float few bits for the fraction.
// Unlike the weights, the bias is not clamped, so the scaled value must fit an int32.
int32_t quantisedOutputBias(float value) { return static_cast<int32_t>(std::lround(double(value) * NNUE_QA * NNUE_QB)); }

}  // namespace

// The position of a parameter alone decides its factor, so a range may start and end anywhere,
// even across sections. Slots from parameterCount on are no weights of the net and are copied
// unchanged.
void roundParameters(const float* from, float* to, size_t begin, size_t count) {
    for (size_t index = begin; index < begin + count; index++) {
        const float value = from[index];
        if (index < SHAPE.outputWeightsAt) to[index] = float(quantised(value, NNUE_QA, FEATURE_LIMIT)) / NNUE_QA;
        else if (index < SHAPE.outputBiasAt) to[index] = float(quantised(value, NNUE_QB, OUTPUT_LIMIT)) / NNUE_QB;
        else if (index < SHAPE.parameterCount)
            to[index] = float(double(quantisedOutputBias(value)) / (double(NNUE_QA) * NNUE_QB));
        else to[index] = value;
    }
}

void quantiseNetwork(const float* parameters, NetWeights& out) {
    // exportNetwork sizes the file by this count, so it has to agree with the rows filled below.
    out.kingBuckets = SHAPE.kingBuckets;
    // A bucket's row is its own plus the factor's row of the same input.
    const size_t factorRows = SHAPE.kingBuckets ? NNUE_INPUTS : 0;
    for (int f = 0; f < nnueInputRows(SHAPE.kingBuckets); f++)
        for (int i = 0; i < HIDDEN; i++) {
            // With buckets, the parameters hold the factor's NNUE_INPUTS rows first and the
            // buckets' rows after them. Net row NNUE_INPUTS + 5, input 5 of the second bucket, is
            // parameter row 2 * NNUE_INPUTS + 5 plus factor row 5.
            float weight = parameters[FEATURE_WEIGHTS_AT + (factorRows + size_t(f)) * HIDDEN + i];
            if (factorRows) weight += parameters[FEATURE_WEIGHTS_AT + size_t(f % NNUE_INPUTS) * HIDDEN + i];
            // Rounding follows the sum: parts of 0.4 and 0.4 of a unit give 0.8 and so 1, while
            // rounded apart they would give 0. The clamp, too, holds the folded weight and not its
            // parts.
            out.featureWeights[f][i] = quantised(weight, NNUE_QA, FEATURE_LIMIT);
        }
    for (int i = 0; i < HIDDEN; i++) out.featureBias[i] = quantised(parameters[SHAPE.featureBiasAt + i], NNUE_QA, FEATURE_LIMIT);
    for (int bucket = 0; bucket < NNUE_OUTPUT_BUCKETS; bucket++) {
        for (size_t i = 0; i < OUTPUT_HEAD_WEIGHTS; i++)
            out.outputWeights[bucket][i] = quantised(parameters[outputWeightsAt(bucket) + i], NNUE_QB, OUTPUT_LIMIT);
        out.outputBias[bucket] = quantisedOutputBias(parameters[outputBiasAt(bucket)]);
    }
}

bool dequantiseNetwork(const NetWeights& net, float* parameters, std::string& error) {
    // A net without buckets fits any run, but a bucketed one is refused by a run without buckets
    // as well as by one of another count. The check precedes the first write, so a refused net
    // leaves the parameters as they were.
    if (net.kingBuckets != 0 && net.kingBuckets != SHAPE.kingBuckets) {
        error = "the net has " + std::to_string(net.kingBuckets) + " king buckets and the run " +
                std::to_string(SHAPE.kingBuckets);
        return false;
    }
    // The loops below skip either the buckets' own rows or the factor's when the run is bucketed.
    // Those must be zero, since quantiseNetwork adds the two and leftover random weights would
    // change the net.
    std::fill(parameters, parameters + SHAPE.parameterSlots, 0.0f);
    // An unbucketed net's rows are the bucketed run's factor, the first NNUE_INPUTS rows; a
    // bucketed net's are its buckets' own, after the factor.
    const size_t firstRow = SHAPE.kingBuckets && net.kingBuckets ? NNUE_INPUTS : 0;
    for (int f = 0; f < nnueInputRows(net.kingBuckets); f++)
        for (int i = 0; i < HIDDEN; i++)
            parameters[FEATURE_WEIGHTS_AT + (firstRow + size_t(f)) * HIDDEN + i] = float(net.featureWeights[f][i]) / NNUE_QA;
    for (int i = 0; i < HIDDEN; i++) parameters[SHAPE.featureBiasAt + i] = float(net.featureBias[i]) / NNUE_QA;
    for (int bucket = 0; bucket < NNUE_OUTPUT_BUCKETS; bucket++) {
        for (size_t i = 0; i < OUTPUT_HEAD_WEIGHTS; i++)
            parameters[outputWeightsAt(bucket) + i] = float(net.outputWeights[bucket][i]) / NNUE_QB;
        parameters[outputBiasAt(bucket)] = float(double(net.outputBias[bucket]) / (double(NNUE_QA) * NNUE_QB));
    }
    return true;
}

bool exportNetwork(const float* parameters, const char* path) {
    auto net = std::make_unique<NetWeights>();
    quantiseNetwork(parameters, *net);
    const size_t bytes = netFileBytes(net->kingBuckets);
    auto image = std::make_unique<unsigned char[]>(bytes);
    writeNet(*net, image.get());
    std::string temporary = std::string(path) + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(image.get(), 1, bytes, file) == bytes;
    // fclose runs even after a short write, so the file is closed either way. It also flushes the
    // buffer, so its failure counts as a write error and the rename is not reached.
    written = std::fclose(file) == 0 && written;
    return written && std::rename(temporary.c_str(), path) == 0;
}

// The net must have the same bucketing as the run whose features the sample carries, and
// NET_KERNELS must be chosen beforehand, as main does.
int quantisedEvaluation(const NetWeights& net, const TrainingSample& sample) {
    alignas(64) int16_t accumulator[2][NNUE_HIDDEN];
    // One row for each piece on the board, so featureCount may not exceed 32.
    const int16_t* rows[32];
    for (int p = 0; p < 2; p++) {
        const uint16_t* features = p == 0 ? sample.ours : sample.theirs;
        // A bucketed net's rows hold the factor's folded in, after no factor of their own.
        const int offset = net.kingBuckets ? NNUE_INPUTS : 0;
        // Bucketed samples number their features as the parameters do, with the factor's rows
        // first: feature NNUE_INPUTS + 5 is row 5 of the net.
        for (int n = 0; n < sample.featureCount; n++) rows[n] = net.featureWeights[features[n] - offset];
        NET_KERNELS.updateRows(accumulator[p], net.featureBias, rows, sample.featureCount, nullptr, 0);
    }
    return netEvaluation(net, accumulator[0], accumulator[1], nnueOutputBucket(sample.pieceCount));
}
