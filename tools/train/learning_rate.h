// The learning-rate schedule: a linear warm-up, then a cosine or a step decay.
#pragma once

#include <cstdint>

enum ScheduleKind { SCHEDULE_COSINE, SCHEDULE_STEP };

struct LearningRateSchedule {
    ScheduleKind kind = SCHEDULE_COSINE;
    float rate = 0.003f;          // the peak rate, reached after the warm-up
    uint64_t warmupSteps = 100;   // batches of linear rise from zero
    float finalFraction = 0.01f;  // cosine: the rate at the last batch, as a fraction of the peak
    int stepEpochs = 4;           // step: the rate is multiplied by `gamma` every this many epochs
    float gamma = 0.3f;
    uint64_t stepsPerEpoch = 1;
    uint64_t totalSteps = 1;
};

// The rate of the `step`-th update, counting from 1.
float learningRate(const LearningRateSchedule& schedule, uint64_t step);
