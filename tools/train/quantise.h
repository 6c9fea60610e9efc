// The float network rounded into the quantised net the engine reads.
#pragma once

#include "eval/nnue/net_format.h"
#include "train/training_sample.h"

// Feature weights and biases times QA, every head's output weights times QB and its bias times QA * QB,
// each rounded to the nearest integer and held inside the limits the trainer clips to.
void quantiseNetwork(const float* parameters, NetWeights& out);

// Writes the quantised net to `path` (through a temporary file, so a reader never sees half a
// net); false on a write error.
bool exportNetwork(const float* parameters, const char* path);

// The quantised net's evaluation of a sample in centipawns for its side to move, by the engine's
// own arithmetic.
int quantisedEvaluation(const NetWeights& net, const TrainingSample& sample);
