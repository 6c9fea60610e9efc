// The trainer's full float state after an epoch, to resume from: weights, optimiser moments and
// how far training had come.
#pragma once

#include <cstdint>
#include <string>

#include "train/adamw.h"
#include "train/float_network.h"

struct TrainingState {
    ParameterArray parameters;
    AdamWState optimiser;
    int epochsDone = 0;
    double bestValidationLoss = 1e30;  // the lowest validation loss after an epoch so far
};

// The file: "MRVTRAIN", then little-endian words (version, hidden, epochs done, parameter count,
// and for a net with king buckets their count), the update count, the bits of the best validation loss, the three float arrays, and the FNV-1a
// 64-bit hash of every byte before it.
bool saveCheckpoint(const TrainingState& state, const char* path);
// False, with a reason in `error` and `state` untouched, unless the file is a whole checkpoint of
// a network of this shape.
bool loadCheckpoint(TrainingState& state, const char* path, std::string& error);
