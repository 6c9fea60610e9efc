// The training threads. A batch is two rounds of work units, taken by whichever thread is free:
// the forward passes of blocks of positions, then the gradient of the whole batch over one group
// of hidden columns at a time, each group's sums apart, added position by position in batch order
// and applied to that group at once. The input layer's gradient is sparse (a position touches some
// 50 of 1536 rows), so no thread keeps a copy of the whole gradient and nothing is summed across
// threads; a round ends when its last unit is done, not when the last thread arrives, so a thread
// the system holds back costs one unit, not the batch.
#include "train/training_loop.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <memory>
#include <thread>

#include "train/float_network.h"
#include "train/quantise.h"

namespace {

constexpr uint64_t PREFETCH_DISTANCE = 16;
// Positions a forward unit takes.
constexpr uint64_t FORWARD_BLOCK = 256;
// Each column group's gradient is summed in this many parts of the batch's positions, so that
// there are gradient units enough for every thread; the parts are added in order when the last
// is done.
constexpr int GRADIENT_PARTS = std::max(1, 64 / COLUMN_GROUPS);
constexpr int GRADIENT_UNITS = COLUMN_GROUPS * GRADIENT_PARTS;
// Losses are summed in blocks of this many positions, then the blocks in order.
constexpr uint64_t LOSS_BLOCK = 4096;

// One position of the batch: its inputs and what its forward pass gave.
struct Slot {
    TrainingSample sample;
    float outputGradient;
    float loss;
    bool used;
};

// The gradient sums of one column group, COLUMN_ROWS rows of COLUMN_GROUP values.
struct alignas(32) ColumnGroupRow {
    float values[COLUMN_GROUP];
};

struct EpochWork {
    TrainingState& state;
    const RecordCollection& records;
    const std::vector<uint32_t>& order;
    const TrainingSettings& settings;
    const ProgressHook& progress;
    uint64_t firstStep;  // the optimiser's update count when the epoch began
    uint64_t batchSize;
    uint64_t batches;
    uint64_t forwardUnits;   // a batch's forward units; the gradient units follow them
    uint64_t unitsPerBatch;  // forward units, the gradient units and one for the output biases
    std::vector<Slot> slots;
    std::vector<ColumnGroupHidden> hidden;  // column group g's of every position at g * batchSize
    std::vector<uint64_t> usedByUnit;        // positions each forward unit of the batch used
    std::vector<ColumnGroupRow> groupSums;   // part p of column group g at (p * COLUMN_GROUPS + g) * COLUMN_ROWS
    std::unique_ptr<std::atomic<int>[]> partsDone;  // a column group's parts summed this batch
    double loss = 0;
    uint64_t used = 0;
    uint64_t skipped = 0;
    std::atomic<uint64_t> nextUnit{0};
    std::atomic<uint64_t> unitsDone{0};
};

uint64_t batchSizeOf(const TrainingSettings& settings) { return static_cast<uint64_t>(std::max(1, settings.batchSize)); }

// The share [begin, end) of `count` items that thread `t` of `threads` takes, in whole
// multiples of `grain`.
void shareOf(uint64_t count, int t, int threads, uint64_t grain, uint64_t& begin, uint64_t& end) {
    uint64_t units = (count + grain - 1) / grain;
    begin = std::min(count, units * t / threads * grain);
    end = std::min(count, units * (t + 1) / threads * grain);
}

// Whether record `number` is seen mirrored this epoch: a hash of the number and the update count
// the epoch starts at, so that a resumed run mirrors the same records.
bool mirrorsThisEpoch(const EpochWork& work, uint32_t number) {
    uint64_t h = (uint64_t(number) + 1) * 0x9e3779b97f4a7c15ull ^ work.firstStep * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
    h *= 0x94d049bb133111ebull;
    return (h >> 40) & 1;
}

// Batch b's positions [begin, end) of the epoch's order.
void batchRange(const EpochWork& work, uint64_t b, uint64_t& begin, uint64_t& end) {
    begin = b * work.batchSize;
    end = std::min<uint64_t>(work.order.size(), begin + work.batchSize);
}

// Forward passes and losses of the batch's positions [begin, end) into their slots.
void forwardUnit(EpochWork& work, uint64_t b, uint64_t unit) {
    uint64_t batchBegin, batchEnd;
    batchRange(work, b, batchBegin, batchEnd);
    const uint64_t begin = std::min(batchEnd, batchBegin + unit * FORWARD_BLOCK);
    const uint64_t end = std::min(batchEnd, begin + FORWARD_BLOCK);
    const float* parameters = work.state.parameters.data();
    const TargetBlend& blend = work.settings.blend;
    HiddenLayer hidden;
    uint64_t used = 0;
    for (uint64_t i = begin; i < end; i++) {
        // The records are read in shuffled order: ask for one a few samples ahead.
        if (i + PREFETCH_DISTANCE < end) __builtin_prefetch(&recordAt(work.records, work.order[i + PREFETCH_DISTANCE]));
        uint32_t number = work.order[i];
        Slot& slot = work.slots[i - batchBegin];
        slot.used = sampleFromRecord(recordAt(work.records, number), blend, slot.sample,
                                     work.settings.mirror && mirrorsThisEpoch(work, number));
        if (!slot.used) continue;
        SampleLoss loss = sampleLoss(forwardPass(parameters, slot.sample, hidden), slot.sample.target, blend.scale);
        // Kept by column group, so that each group's gradient unit reads its own values in a row.
        for (int group = 0; group < COLUMN_GROUPS; group++)
            copyColumnGroup(hidden, group, work.hidden[group * work.batchSize + (i - batchBegin)]);
        slot.outputGradient = loss.outputGradient;
        slot.loss = loss.loss;
        used++;
    }
    work.usedByUnit[unit] = used;
}

// The update of the batch's `step`: the AdamW factors and one over the positions used.
struct BatchUpdate {
    AdamWStep factors;
    float inverse;
};

BatchUpdate batchUpdate(const EpochWork& work, uint64_t b, uint64_t used) {
    uint64_t step = work.state.optimiser.steps + b + 1;
    return {adamwStep(work.settings.optimiser, step, learningRate(work.settings.schedule, step)), 1.0f / float(used)};
}

float* groupSumsOf(EpochWork& work, int part, int group) {
    return work.groupSums[(size_t(part) * COLUMN_GROUPS + group) * COLUMN_ROWS].values;
}

// Adds a part of the batch's gradient over a column group; the last part done of the group adds
// the parts up in order, updates the group and clears the sums.
void gradientUnit(EpochWork& work, uint64_t b, int unit, uint64_t count, uint64_t used) {
    const int group = unit / GRADIENT_PARTS, part = unit % GRADIENT_PARTS;
    float* parameters = work.state.parameters.data();
    float* sums = groupSumsOf(work, part, group);
    const int first = group * COLUMN_GROUP;
    const ColumnGroupHidden* hidden = &work.hidden[size_t(group) * work.batchSize];
    for (uint64_t s = count * part / GRADIENT_PARTS; s < count * (part + 1) / GRADIENT_PARTS; s++) {
        const Slot& slot = work.slots[s];
        if (slot.used) addColumnGroupGradient(parameters, slot.sample, hidden[s], slot.outputGradient, first, sums);
    }
    if (work.partsDone[group].fetch_add(1, std::memory_order_acq_rel) + 1 < GRADIENT_PARTS) return;
    work.partsDone[group].store(0, std::memory_order_relaxed);
    constexpr size_t values = COLUMN_ROWS * COLUMN_GROUP;
    float* total = groupSumsOf(work, 0, group);
    for (int p = 1; p < GRADIENT_PARTS; p++) {
        float* other = groupSumsOf(work, p, group);
        for (size_t j = 0; j < values; j++) total[j] += other[j];
        std::fill(other, other + values, 0.0f);
    }
    if (used) {
        const BatchUpdate update = batchUpdate(work, b, used);
        for (size_t row = 0; row < COLUMN_ROWS; row++)
            adamwUpdate(parameters, work.state.optimiser, work.settings.optimiser, update.factors, row * HIDDEN + first,
                        COLUMN_GROUP, total + row * COLUMN_GROUP, update.inverse);
    }
    std::fill(total, total + values, 0.0f);
}

// The batch's loss and counts, and the gradient and update of the output biases, in batch order.
void outputBiasUnit(EpochWork& work, uint64_t b, uint64_t count, uint64_t used) {
    float sums[NNUE_OUTPUT_BUCKETS] = {};
    for (uint64_t s = 0; s < count; s++) {
        const Slot& slot = work.slots[s];
        if (!slot.used) continue;
        work.loss += slot.loss;
        sums[nnueOutputBucket(slot.sample.featureCount)] += slot.outputGradient;
    }
    work.used += used;
    work.skipped += count - used;
    if (used == 0) return;
    const BatchUpdate update = batchUpdate(work, b, used);
    adamwUpdate(work.state.parameters.data(), work.state.optimiser, work.settings.optimiser, update.factors,
                OUTPUT_BIAS_AT, NNUE_OUTPUT_BUCKETS, sums, update.inverse);
}

// Waits until the first `count` units of the epoch are done.
void waitForUnits(EpochWork& work, uint64_t count) {
    for (uint64_t done; (done = work.unitsDone.load(std::memory_order_acquire)) < count;)
        work.unitsDone.wait(done, std::memory_order_acquire);
}

// Takes units in order until none is left. A unit waits for the round before its own: a batch's
// gradient units for its forward units, its forward units for the previous batch's update.
void epochWorker(EpochWork& work) {
    const uint64_t total = work.batches * work.unitsPerBatch;
    for (uint64_t unit; (unit = work.nextUnit.fetch_add(1, std::memory_order_relaxed)) < total;) {
        const uint64_t b = unit / work.unitsPerBatch, k = unit % work.unitsPerBatch;
        if (k < work.forwardUnits) {
            waitForUnits(work, b * work.unitsPerBatch);
            forwardUnit(work, b, k);
        } else {
            waitForUnits(work, b * work.unitsPerBatch + work.forwardUnits);
            uint64_t batchBegin, batchEnd, used = 0;
            batchRange(work, b, batchBegin, batchEnd);
            for (uint64_t f = 0; f < work.forwardUnits; f++) used += work.usedByUnit[f];
            const uint64_t count = batchEnd - batchBegin, gradient = k - work.forwardUnits;
            if (gradient < GRADIENT_UNITS) {
                gradientUnit(work, b, static_cast<int>(gradient), count, used);
            } else {
                outputBiasUnit(work, b, count, used);
                // Units of the next batch wait for this one, so no two calls overlap.
                if (work.progress) work.progress(batchEnd);
            }
        }
        work.unitsDone.fetch_add(1, std::memory_order_release);
        work.unitsDone.notify_all();
    }
}

}  // namespace

LossReport trainEpoch(TrainingState& state, const RecordCollection& records, const std::vector<uint32_t>& order,
                      const TrainingSettings& settings, const ProgressHook& progress) {
    const int threads = std::max(1, settings.threads);
    const uint64_t batch = std::min<uint64_t>(batchSizeOf(settings), std::max<size_t>(1, order.size()));
    const uint64_t forwardUnits = (batch + FORWARD_BLOCK - 1) / FORWARD_BLOCK;
    EpochWork work{state, records, order, settings, progress, state.optimiser.steps, batch,
                   (order.size() + batch - 1) / batch, forwardUnits, forwardUnits + GRADIENT_UNITS + 1,
                   std::vector<Slot>(batch), std::vector<ColumnGroupHidden>(batch * COLUMN_GROUPS), std::vector<uint64_t>(forwardUnits),
                   std::vector<ColumnGroupRow>(COLUMN_ROWS * GRADIENT_UNITS),
                   std::make_unique<std::atomic<int>[]>(COLUMN_GROUPS)};
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; t++) workers.emplace_back(epochWorker, std::ref(work));
    epochWorker(work);
    for (std::thread& worker : workers) worker.join();
    state.optimiser.steps += work.batches;
    LossReport report;
    report.positions = work.used;
    report.skipped = work.skipped;
    report.loss = report.positions ? work.loss / double(report.positions) : 0;
    return report;
}

namespace {

// Calls visit(block, sample, hidden) for every usable record numbered by `indices`, in blocks of
// LOSS_BLOCK positions shared out among the threads; the per-block results are the caller's, to be
// added up in order, so that the thread count changes nothing.
template <typename Visit>
void forEachSampleBlock(const RecordCollection& records, const std::vector<uint32_t>& indices,
                        const TrainingSettings& settings, std::vector<uint64_t>& skipped, Visit&& visit) {
    const int threads = std::max(1, settings.threads);
    const uint64_t blocks = (indices.size() + LOSS_BLOCK - 1) / LOSS_BLOCK;
    skipped.assign(blocks, 0);
    auto measure = [&](int t) {
        uint64_t first, last;
        shareOf(blocks, t, threads, 1, first, last);
        TrainingSample sample;
        HiddenLayer hidden;
        for (uint64_t block = first; block < last; block++)
            for (uint64_t i = block * LOSS_BLOCK; i < std::min<uint64_t>(indices.size(), (block + 1) * LOSS_BLOCK); i++) {
                if (sampleFromRecord(recordAt(records, indices[i]), settings.blend, sample)) visit(block, sample, hidden);
                else skipped[block]++;
            }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; t++) workers.emplace_back(measure, t);
    measure(0);
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

LossReport measureLoss(const float* parameters, const RecordCollection& records, const std::vector<uint32_t>& indices,
                       const TrainingSettings& settings) {
    std::vector<LossReport> blockSums((indices.size() + LOSS_BLOCK - 1) / LOSS_BLOCK);
    std::vector<uint64_t> skipped;
    forEachSampleBlock(records, indices, settings, skipped, [&](uint64_t block, const TrainingSample& sample, HiddenLayer& hidden) {
        blockSums[block].loss += sampleLoss(forwardPass(parameters, sample, hidden), sample.target, settings.blend.scale).loss;
        blockSums[block].positions++;
    });
    LossReport report;
    for (size_t block = 0; block < blockSums.size(); block++) {
        report.loss += blockSums[block].loss;
        report.positions += blockSums[block].positions;
        report.skipped += skipped[block];
    }
    report.loss = report.positions ? report.loss / double(report.positions) : 0;
    return report;
}

QuantisationReport measureQuantisation(const float* parameters, const NetWeights& net, const RecordCollection& records,
                                       const std::vector<uint32_t>& indices, const TrainingSettings& settings) {
    std::vector<QuantisationReport> blockSums((indices.size() + LOSS_BLOCK - 1) / LOSS_BLOCK);
    std::vector<uint64_t> skipped;
    const float scale = settings.blend.scale;
    forEachSampleBlock(records, indices, settings, skipped, [&](uint64_t block, const TrainingSample& sample, HiddenLayer& hidden) {
        QuantisationReport& sums = blockSums[block];
        const float output = forwardPass(parameters, sample, hidden);
        const int centipawns = quantisedEvaluation(net, sample);
        sums.floatLoss += sampleLoss(output, sample.target, scale).loss;
        sums.quantisedLoss += sampleLoss(float(centipawns) / NNUE_SCALE, sample.target, scale).loss;
        const double difference = std::fabs(double(centipawns) - double(output) * NNUE_SCALE);
        sums.meanDifference += difference;
        sums.worstDifference = std::max(sums.worstDifference, difference);
        sums.positions++;
    });
    QuantisationReport report;
    for (const QuantisationReport& sums : blockSums) {
        report.floatLoss += sums.floatLoss;
        report.quantisedLoss += sums.quantisedLoss;
        report.meanDifference += sums.meanDifference;
        report.worstDifference = std::max(report.worstDifference, sums.worstDifference);
        report.positions += sums.positions;
    }
    if (report.positions) {
        const double n = double(report.positions);
        report.floatLoss /= n;
        report.quantisedLoss /= n;
        report.meanDifference /= n;
    }
    return report;
}
