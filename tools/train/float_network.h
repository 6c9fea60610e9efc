// The network in 32-bit floats as the trainer holds it: one flat array of parameters, the forward
// pass and the gradient of one sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "eval/nnue/net_format.h"
#include "train/training_sample.h"

constexpr int HIDDEN = NNUE_HIDDEN;

// The trainer's net: its king buckets (0: the net of one set of input rows) and where each block
// starts in the flat array: the feature rows, the feature bias, the output weights head by head
// (side to move's half first) and the output biases head by head. A net with king buckets trains
// a factor before its buckets' rows: 768 rows shared by every bucket, whose row f is added to row
// f of each bucket (wherever a bucket's row is read, and at export folded in), so that the buckets
// a king rarely visits learn from every position.
struct TrainerShape {
    int kingBuckets;
    size_t featureRows;
    size_t featureBiasAt;
    size_t outputWeightsAt;
    size_t outputBiasAt;
    size_t parameterCount;
    size_t parameterSlots;  // rounded up so that every thread's slice can be handled in whole vectors
    size_t columnRows;      // the rows of HIDDEN columns up to the output biases
};

constexpr TrainerShape trainerShape(int kingBuckets) {
    TrainerShape shape{};
    shape.kingBuckets = kingBuckets;
    shape.featureRows = size_t(NNUE_INPUTS) + (kingBuckets ? size_t(nnueInputRows(kingBuckets)) : 0);
    shape.featureBiasAt = shape.featureRows * HIDDEN;
    shape.outputWeightsAt = shape.featureBiasAt + HIDDEN;
    shape.outputBiasAt = shape.outputWeightsAt + NNUE_OUTPUT_BUCKETS * 2 * size_t(HIDDEN);
    shape.parameterCount = shape.outputBiasAt + NNUE_OUTPUT_BUCKETS;
    shape.parameterSlots = (shape.parameterCount + 63) / 64 * 64;
    shape.columnRows = shape.outputBiasAt / HIDDEN;
    return shape;
}

// The shape in training, set once by chooseKingBuckets before any parameter array exists.
extern TrainerShape SHAPE;
void chooseKingBuckets(int kingBuckets);

constexpr size_t FEATURE_WEIGHTS_AT = 0;
constexpr size_t OUTPUT_HEAD_WEIGHTS = 2 * HIDDEN;

// The output head of a bucket: its weights and its bias in the flat array.
inline size_t outputWeightsAt(int bucket) { return SHAPE.outputWeightsAt + size_t(bucket) * OUTPUT_HEAD_WEIGHTS; }
inline size_t outputBiasAt(int bucket) { return SHAPE.outputBiasAt + size_t(bucket); }

// The largest weights the quantised net can hold: feature weights and biases times QA stay within
// 358, so that 33 of them keep a 16-bit accumulator safe; output weights times QB within 127.
constexpr float FEATURE_LIMIT = 1.98f;
constexpr float OUTPUT_LIMIT = float(NNUE_OUTPUT_WEIGHT_LIMIT) / NNUE_QB;

// A 64-byte aligned float array of SHAPE.parameterSlots zeros, owned.
struct ParameterArray {
    float* values = nullptr;
    ParameterArray();
    ~ParameterArray();
    ParameterArray(const ParameterArray&) = delete;
    ParameterArray& operator=(const ParameterArray&) = delete;
    ParameterArray(ParameterArray&& other) noexcept;
    ParameterArray& operator=(ParameterArray&& other) noexcept;
    float* data() { return values; }
    const float* data() const { return values; }
};

// Seeded small random feature weights (of the factor, with a bucket's own rows zero, for a net with
// king buckets) and output weights of every head, zero biases.
void initialiseNetwork(float* parameters, uint64_t seed);

// The hidden layer of one sample, side to move first.
struct HiddenLayer {
    alignas(64) float accumulator[2][HIDDEN];
};

// The factor's row that a bucket's row `row` (past the factor's NNUE_INPUTS rows) adds.
inline size_t factorRowOf(size_t row) { return (row - NNUE_INPUTS) % NNUE_INPUTS; }

// The network's output in units of NNUE_SCALE centipawns, through the head of the sample's piece
// count, leaving the hidden layer in `hidden`.
float forwardPass(const float* parameters, const TrainingSample& sample, HiddenLayer& hidden);

// The same from the input rows `inputRows`, laid out as the parameters' feature rows: a bucketed
// net's rows with the factor's rows added (as foldFactorRow leaves them), so that a position reads
// one row a piece; the parameters' own rows for a net without buckets.
float forwardPassFromInputRows(const float* parameters, const float* inputRows, const TrainingSample& sample,
                               HiddenLayer& hidden);

// Writes columns [first, first + count) of a bucketed net's row `row` plus its factor's row into
// `inputRows`.
void foldFactorRow(const float* parameters, float* inputRows, size_t row, int first, int count);

// Up to the output biases the flat array is a matrix of HIDDEN columns (SHAPE.columnRows rows): the
// feature rows, the feature bias and two rows an output head (side to move's half first). Its
// gradient is summed in groups of COLUMN_GROUP columns (four vectors), each group's apart.
constexpr int COLUMN_GROUP = 32;
constexpr int COLUMN_GROUPS = HIDDEN / COLUMN_GROUP;

// The hidden layer of one sample over a column group: the side to move's COLUMN_GROUP values,
// then the other side's.
struct alignas(64) ColumnGroupHidden {
    float values[2][COLUMN_GROUP];
};
void copyColumnGroup(const HiddenLayer& hidden, int group, ColumnGroupHidden& out);

// Adds the gradient of a sample's loss over hidden columns [first, first + COLUMN_GROUP) to
// `sums`, SHAPE.columnRows rows of COLUMN_GROUP values (row r for parameters r * HIDDEN + first
// onwards), given its hidden layer there and dLoss/dOutput. The output bias is the caller's.
void addColumnGroupGradient(const float* parameters, const TrainingSample& sample, const ColumnGroupHidden& hidden,
                            float outputGradient, int first, float* sums);

// The sample's loss, the squared difference of the expected results, and its derivative by the
// output (in units of NNUE_SCALE).
struct SampleLoss {
    float loss;
    float outputGradient;
};
SampleLoss sampleLoss(float output, float target, float scale);
