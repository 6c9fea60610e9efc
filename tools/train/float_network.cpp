// The float network's forward pass and gradient, in vector code over the hidden layer.
#include "train/float_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/xorshift.h"
#include "train/lanes.h"

// A sample's active input rows are summed into two accumulators, whose clipped and squared values,
// weighted by one output head, give the output. sampleLoss turns that output into a gradient, and
// addColumnGroupGradient carries it back to the rows the sample used, one slice of hidden columns
// at a time. Every offset comes from SHAPE, so changing it while parameter arrays exist would
// leave them with the wrong size and layout.
TrainerShape SHAPE = trainerShape(0);

void chooseKingBuckets(int kingBuckets) { SHAPE = trainerShape(kingBuckets); }

ParameterArray::ParameterArray() {
    // aligned_alloc wants a size that is a multiple of the alignment; parameterSlots, a multiple
    // of 64 floats, ensures it.
    values = static_cast<float*>(std::aligned_alloc(64, SHAPE.parameterSlots * sizeof(float)));
    if (!values) std::abort();
    std::memset(values, 0, SHAPE.parameterSlots * sizeof(float));
}

ParameterArray::~ParameterArray() { std::free(values); }

ParameterArray::ParameterArray(ParameterArray&& other) noexcept : values(other.values) { other.values = nullptr; }

// The old array passes to `other` and is freed with it.
ParameterArray& ParameterArray::operator=(ParameterArray&& other) noexcept {
    std::swap(values, other.values);
    return *this;
}

void initialiseNetwork(float* parameters, uint64_t seed) {
    // A xorshift generator never leaves the state zero, so seed 0 is replaced and gives the same
    // network as seed 1.
    XorShiftRandom random{seed ? seed : 1};
    auto uniform = [&](float limit) {
        // The top 24 bits fit a float exactly, so the result lies in [-limit, limit): a draw of 0
        // gives -limit, one of 2^23 gives 0.
        return limit * (2.0f * static_cast<float>(random.next() >> 40) / float(1 << 24) - 1.0f);
    };
    std::memset(parameters, 0, SHAPE.parameterSlots * sizeof(float));
    // The rows of a net without buckets, or the factor of one with them.
    for (size_t i = FEATURE_WEIGHTS_AT; i < size_t(NNUE_INPUTS) * HIDDEN; i++) parameters[i] = uniform(0.1f);
    for (size_t i = SHAPE.outputWeightsAt; i < SHAPE.outputBiasAt; i++) parameters[i] = uniform(0.1f);
}

namespace {

// The hidden layer is HIDDEN / 8 vectors of Lanes, and a block of 8 stays in registers while the
// rows stream past.
constexpr int VECTORS = HIDDEN / LANES;
constexpr int BLOCK = 8;
static_assert(COLUMN_GROUP % LANES == 0, "a column group is whole vectors");
static_assert(HIDDEN % (LANES * BLOCK) == 0, "the hidden layer is a whole number of register blocks");

inline Lanes clipped(Lanes x) {
    const Lanes zero = {}, one = zero + 1.0f;
    x = x > zero ? x : zero;
    return x < one ? x : one;
}

// One perspective's accumulator: the bias plus the rows of its inputs, and with `withFactor` the
// factor's row of each too.
template <bool withFactor>
void accumulate(const float* parameters, const float* rows, const uint16_t* features, int count, float* out) {
    const Lanes* bias = lanesAt(parameters + SHAPE.featureBiasAt);
    // Each pass covers 64 columns and walks all the inputs again, so that the sums are stored only
    // once, at the end of the pass.
    for (int block = 0; block < VECTORS; block += BLOCK) {
        Lanes sum[BLOCK];
#pragma GCC unroll 8
        for (int k = 0; k < BLOCK; k++) sum[k] = bias[block + k];
        for (int n = 0; n < count; n++) {
            if (withFactor) {
                // With 768 inputs, row 1546 takes factor row (1546 - 768) % 768 = 10. A row below
                // NNUE_INPUTS would wrap around in the unsigned subtraction, so this variant is
                // only for a bucketed net's features.
                const Lanes* shared = lanesAt(parameters + factorRowOf(features[n]) * HIDDEN) + block;
#pragma GCC unroll 8
                for (int k = 0; k < BLOCK; k++) sum[k] += shared[k];
            }
            const Lanes* row = lanesAt(rows + size_t(features[n]) * HIDDEN) + block;
#pragma GCC unroll 8
            for (int k = 0; k < BLOCK; k++) sum[k] += row[k];
        }
#pragma GCC unroll 8
        for (int k = 0; k < BLOCK; k++) lanesAt(out)[block + k] = sum[k];
    }
}

// The output from the accumulators in `hidden`.
float outputOf(const float* parameters, const TrainingSample& sample, const HiddenLayer& hidden) {
    const int bucket = nnueOutputBucket(sample.pieceCount);
    const Lanes* weights = lanesAt(parameters + outputWeightsAt(bucket));
    Lanes total = {};
    for (int p = 0; p < 2; p++) {
        const Lanes* accumulator = lanesAt(hidden.accumulator[p]);
        for (int v = 0; v < VECTORS; v++) {
            Lanes a = clipped(accumulator[v]);
            // An accumulator value of 0.5 with weight 0.2 adds 0.05; any value from 1 up adds the
            // weight itself.
            total += a * a * weights[p * VECTORS + v];
        }
    }
    float sum = parameters[outputBiasAt(bucket)];
    for (int k = 0; k < LANES; k++) sum += total[k];
    return sum;
}

}  // namespace

float forwardPass(const float* parameters, const TrainingSample& sample, HiddenLayer& hidden) {
    auto perspective = SHAPE.kingBuckets ? accumulate<true> : accumulate<false>;
    perspective(parameters, parameters, sample.ours, sample.featureCount, hidden.accumulator[0]);
    perspective(parameters, parameters, sample.theirs, sample.featureCount, hidden.accumulator[1]);
    return outputOf(parameters, sample, hidden);
}

float forwardPassFromInputRows(const float* parameters, const float* inputRows, const TrainingSample& sample,
                               HiddenLayer& hidden) {
    // The factor is already inside inputRows, so adding it here would count it twice. The bias
    // still comes from the parameters.
    accumulate<false>(parameters, inputRows, sample.ours, sample.featureCount, hidden.accumulator[0]);
    accumulate<false>(parameters, inputRows, sample.theirs, sample.featureCount, hidden.accumulator[1]);
    return outputOf(parameters, sample, hidden);
}

// The fold is a copy: it goes stale when either source row changes, and a change to factor row f
// affects row f of every bucket.
void foldFactorRow(const float* parameters, float* inputRows, size_t row, int first, int count) {
    const float* own = parameters + row * HIDDEN + first;
    const float* factor = parameters + factorRowOf(row) * HIDDEN + first;
    float* out = inputRows + row * HIDDEN + first;
    for (int j = 0; j < count; j++) out[j] = own[j] + factor[j];
}

void copyColumnGroup(const HiddenLayer& hidden, int group, ColumnGroupHidden& out) {
    for (int p = 0; p < 2; p++) {
        const float* from = hidden.accumulator[p] + group * COLUMN_GROUP;
#if defined(__AVX__)
        // Read again only once the forward passes over a whole part of the batch are done: past
        // the caches.
        for (int i = 0; i < COLUMN_GROUP; i += 8) _mm256_stream_ps(out.values[p] + i, _mm256_load_ps(from + i));
#else
        std::memcpy(out.values[p], from, sizeof out.values[p]);
#endif
    }
}

void addColumnGroupGradient(const float* parameters, const TrainingSample& sample, const ColumnGroupHidden& hidden,
                            float outputGradient, int first, float* sums) {
    constexpr int V = COLUMN_GROUP / LANES;
    // The division is exact, as each head starts on a whole row: with 768 feature rows, bucket 3
    // starts at row 768 + 1 + 2 * 3 = 775.
    const size_t headRow = outputWeightsAt(nnueOutputBucket(sample.pieceCount)) / HIDDEN;
    Lanes* rows = lanesAt(sums);
    const Lanes zero = {}, one = zero + 1.0f, g = zero + outputGradient;
    Lanes delta[2][V];
    for (int p = 0; p < 2; p++) {
        const Lanes* accumulator = lanesAt(hidden.values[p]);
        const Lanes* weights = lanesAt(parameters + (headRow + p) * HIDDEN + first);
#pragma GCC unroll 8
        for (int v = 0; v < V; v++) {
            Lanes x = accumulator[v], a = clipped(x);
            rows[(headRow + p) * V + v] += g * a * a;
            // d/dx clamp(x, 0, 1)^2 is 2x inside the line and 0 outside.
            Lanes slope = 2.0f * a * g * weights[v];
            // Only the upper side needs the mask, since below 0 the clipped a is 0 and so is the
            // slope. With g = 0.1 and weight 0.2, x = 0.5 gives 0.02, while x = 1.3 would give
            // 0.04 without it.
            delta[p][v] = x < one ? slope : zero;
        }
    }
#pragma GCC unroll 8
    // Both perspectives add the same bias, so it collects both deltas.
    for (int v = 0; v < V; v++) rows[SHAPE.featureBiasAt / HIDDEN * V + v] += delta[0][v] + delta[1][v];
    for (int n = 0; n < sample.featureCount; n++) {
        // Only the row the feature names is credited. The gradient of a factor row is, by the
        // chain rule, the sum over the bucket rows that factorRowOf maps to it.
        Lanes* row = rows + size_t(sample.ours[n]) * V;
#pragma GCC unroll 8
        for (int v = 0; v < V; v++) row[v] += delta[0][v];
    }
    for (int n = 0; n < sample.featureCount; n++) {
        Lanes* row = rows + size_t(sample.theirs[n]) * V;
#pragma GCC unroll 8
        for (int v = 0; v < V; v++) row[v] += delta[1][v];
    }
}

SampleLoss sampleLoss(float output, float target, float scale) {
    // expectedResult(scale, output * NNUE_SCALE) = 1 / (1 + exp(-steepness * output)).
    const float steepness = scale * std::log(10.0f) * NNUE_SCALE / 400.0f;
    float predicted = 1.0f / (1.0f + std::exp(-steepness * output));
    float difference = predicted - target;
    // The chain rule through the square and the logistic curve. For output 0 and target 1,
    // predicted is 0.5, the loss 0.25 and the gradient -0.25 * steepness, negative because a
    // larger output would lower the loss.
    return {difference * difference, 2.0f * difference * predicted * (1.0f - predicted) * steepness};
}
