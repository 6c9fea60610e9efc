// One epoch of minibatch training on all threads, and the loss over a set of records.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "eval/nnue/net_format.h"
#include "train/adamw.h"
#include "train/checkpoint.h"
#include "train/learning_rate.h"
#include "train/record_files.h"
#include "train/training_sample.h"

struct TrainingSettings {
    int threads = 1;
    int batchSize = 16384;
    TargetBlend blend = {0.5f, 0.8931f};
    bool mirror = true;  // train on each record or its mirror image, half and half at random
    // The forward passes and gradients read the weights rounded as the exported net holds them,
    // while the updates go to the float weights (a straight-through estimate of the gradient), so
    // that the net learns around its own rounding.
    bool roundedWeights = false;
    AdamWSettings optimiser;
    LearningRateSchedule schedule;
};

struct LossReport {
    double loss = 0;         // mean over the positions used
    uint64_t positions = 0;  // records used
    uint64_t skipped = 0;    // damaged records left out
};

// Called on one worker after each batch with the number of records handled so far this epoch.
using ProgressHook = std::function<void(uint64_t done)>;

// Trains on the records numbered by `order`, in that order, one AdamW update a batch; the loss
// is measured before each update. The threads share out the forward passes and then the hidden
// columns, and every sum runs over the positions in the same order, so the net depends on
// neither the thread count nor timing.
LossReport trainEpoch(TrainingState& state, const RecordCollection& records, const std::vector<uint32_t>& order,
                      const TrainingSettings& settings, const ProgressHook& progress);

// The mean loss of the network over the records numbered by `indices`, the same on any number of
// threads.
LossReport measureLoss(const float* parameters, const RecordCollection& records, const std::vector<uint32_t>& indices,
                       const TrainingSettings& settings);

// The float net and its quantised export over a set of records, as the export reports them.
struct QuantisationReport {
    double floatLoss = 0;
    double quantisedLoss = 0;    // the loss of the engine's evaluation of the exported net
    double meanDifference = 0;   // mean |quantised - float| in centipawns
    double worstDifference = 0;  // the largest
    uint64_t positions = 0;
};
QuantisationReport measureQuantisation(const float* parameters, const NetWeights& net, const RecordCollection& records,
                                       const std::vector<uint32_t>& indices, const TrainingSettings& settings);
