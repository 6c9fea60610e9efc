// One epoch of minibatch training on all threads, and the loss over a set of records.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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

// Trains on the records numbered by `order`, in that order, one AdamW update a batch; each
// thread sums the gradients of its share of the batch in a buffer of its own, and the threads
// then add the buffers up and update one slice of the parameters each. The loss is measured
// before each update. Results depend on the thread count, not on timing.
LossReport trainEpoch(TrainingState& state, const RecordCollection& records, const std::vector<uint32_t>& order,
                      const TrainingSettings& settings, const ProgressHook& progress);

// The mean loss of the network over the records numbered by `indices`.
LossReport measureLoss(const float* parameters, const RecordCollection& records, const std::vector<uint32_t>& indices,
                       const TrainingSettings& settings);
