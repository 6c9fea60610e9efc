// Learning rate by update count.
#include "train/learning_rate.h"

#include <algorithm>
#include <cmath>

// Multiplies the peak rate by a linear warm-up and by the chosen decay, both worked out from the
// update count alone.
float learningRate(const LearningRateSchedule& schedule, uint64_t step) {
    float warmup = schedule.warmupSteps ? std::min(1.0f, float(step) / float(schedule.warmupSteps)) : 1.0f;
    if (schedule.kind == SCHEDULE_STEP) {
        // With 100 steps an epoch, stepEpochs 4 and gamma 0.3, step 401 falls in epoch 4 counted
        // from zero: one drop.
        uint64_t epoch = (step - 1) / std::max<uint64_t>(1, schedule.stepsPerEpoch);
        int drops = static_cast<int>(epoch / std::max(1, schedule.stepEpochs));
        return schedule.rate * warmup * std::pow(schedule.gamma, float(drops));
    }
    float progress = std::min(1.0f, float(step - 1) / float(std::max<uint64_t>(1, schedule.totalSteps - 1)));
    float cosine = 0.5f * (1.0f + std::cos(progress * 3.14159265f));
    return schedule.rate * warmup * (schedule.finalFraction + (1.0f - schedule.finalFraction) * cosine);
}
