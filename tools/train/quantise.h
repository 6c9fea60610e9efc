// The float network rounded into the quantised net the engine reads.
#pragma once

#include <cstddef>
#include <string>

#include "eval/nnue/net_format.h"
#include "train/training_sample.h"

// Feature weights and biases times QA, every head's output weights times QB and its bias times QA * QB,
// each rounded to the nearest integer and held inside the limits the trainer clips to.
void quantiseNetwork(const float* parameters, NetWeights& out);

// Parameters [begin, begin + count) of `from` as the quantised net holds them, back in float units,
// into the same places of `to`: the weights a run trained on rounded weights passes forward. A
// bucketed net's feature rows round as quantiseNetwork rounds them only once folded with the
// factor's, so those are rounded from the folded rows.
void roundParameters(const float* from, float* to, size_t begin, size_t count);

// The float weights a quantised net stands for, for a run that starts from a net instead of from
// random weights: every weight divided by the factor quantiseNetwork multiplied it by, so that the
// start quantises back to `net` itself. A net without king buckets starts a bucketed run as its
// factor (each bucket's own rows zero, the board seen mirrored while a king is on files e-h); a
// bucketed net starts a run of its own bucket count. False, with the reason in `error`, for a net
// of another bucket count.
bool dequantiseNetwork(const NetWeights& net, float* parameters, std::string& error);

// Writes the quantised net to `path` (through a temporary file, so a reader never sees half a
// net); false on a write error.
bool exportNetwork(const float* parameters, const char* path);

// The quantised net's evaluation of a sample in centipawns for its side to move, by the engine's
// own arithmetic.
int quantisedEvaluation(const NetWeights& net, const TrainingSample& sample);
