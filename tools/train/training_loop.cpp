// The training threads. A batch goes in chunks: the threads share out a chunk's positions for the
// forward passes, then each adds the chunk's gradient over a band of hidden columns of its own,
// position by position in batch order, and after the last chunk updates its band. The input
// layer's gradient is sparse (a position touches some 50 of 1536 rows), so a thread's band, not
// a copy of the whole gradient, is what it writes to, and nothing is summed across threads.
#include "train/training_loop.h"

#include <algorithm>
#include <barrier>
#include <thread>

#include "train/float_network.h"

namespace {

constexpr uint64_t PREFETCH_DISTANCE = 16;
// A chunk's hidden layers are kept from the forward pass for the gradient: this much of them
// stays in the last-level cache between the two.
constexpr size_t CHUNK_BYTES = size_t(8) << 20;
// Losses are summed in blocks of this many positions, then the blocks in order.
constexpr uint64_t LOSS_BLOCK = 4096;

// One position of a chunk: its inputs and what its forward pass gave.
struct Slot {
    TrainingSample sample;
    float outputGradient;
    float loss;
    bool used;
};

// COLUMN_GROUP floats on a vector's alignment, the unit of a band's storage.
struct alignas(32) ColumnGroup {
    float values[COLUMN_GROUP];
};

// A thread's hidden columns [first, first + width) and the gradient sums of the current batch over
// them (COLUMN_ROWS rows of width), on their own cache lines.
struct ColumnBand {
    int first = 0;
    int width = 0;
    std::vector<ColumnGroup> sums;
    float* gradient() { return sums.empty() ? nullptr : sums.data()->values; }
};

// What thread 0 adds up over every position in batch order: the loss, the counts and the output
// biases' gradient.
struct EpochTotals {
    double loss = 0;
    uint64_t used = 0;
    uint64_t skipped = 0;
    float outputBiasSums[NNUE_OUTPUT_BUCKETS] = {};
};

struct EpochWork {
    TrainingState& state;
    const RecordCollection& records;
    const std::vector<uint32_t>& order;
    const TrainingSettings& settings;
    const ProgressHook& progress;
    int threads;
    uint64_t firstStep;  // the optimiser's update count when the epoch began
    uint64_t chunkSize;
    std::vector<Slot> slots;
    std::vector<HiddenLayer> hidden;
    std::vector<ColumnBand> bands;  // one a thread
    EpochTotals totals;
    std::barrier<> sync;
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

// Forward passes and losses of records order[chunkBegin + begin, chunkBegin + end) into the
// chunk's slots begin .. end.
void forwardShare(EpochWork& work, uint64_t chunkBegin, uint64_t begin, uint64_t end) {
    const float* parameters = work.state.parameters.data();
    const TargetBlend& blend = work.settings.blend;
    const uint64_t last = std::min<uint64_t>(work.order.size(), chunkBegin + end);
    for (uint64_t s = begin; s < end; s++) {
        uint64_t i = chunkBegin + s;
        // The records are read in shuffled order: ask for one a few samples ahead.
        if (i + PREFETCH_DISTANCE < last) __builtin_prefetch(&recordAt(work.records, work.order[i + PREFETCH_DISTANCE]));
        uint32_t number = work.order[i];
        Slot& slot = work.slots[s];
        slot.used = sampleFromRecord(recordAt(work.records, number), blend, slot.sample,
                                     work.settings.mirror && mirrorsThisEpoch(work, number));
        if (!slot.used) continue;
        SampleLoss loss = sampleLoss(forwardPass(parameters, slot.sample, work.hidden[s]), slot.sample.target, blend.scale);
        slot.outputGradient = loss.outputGradient;
        slot.loss = loss.loss;
    }
}

// Adds the gradient of the chunk's first `count` slots over thread t's band, and thread 0 adds
// up the totals; returns the positions used.
uint64_t addChunkGradient(EpochWork& work, int t, uint64_t count) {
    ColumnBand& band = work.bands[t];
    const float* parameters = work.state.parameters.data();
    uint64_t used = 0;
    for (uint64_t s = 0; s < count; s++) {
        const Slot& slot = work.slots[s];
        if (!slot.used) continue;
        used++;
        if (band.width) {
            if (s + 2 < count)
                for (int p = 0; p < 2; p++)
                    for (int c = 0; c < band.width; c += 64 / sizeof(float))
                        __builtin_prefetch(&work.hidden[s + 2].accumulator[p][band.first + c]);
            addColumnGradient(parameters, slot.sample, work.hidden[s], slot.outputGradient, band.first, band.width,
                              band.gradient());
        }
        if (t == 0) {
            work.totals.loss += slot.loss;
            work.totals.outputBiasSums[nnueOutputBucket(slot.sample.featureCount)] += slot.outputGradient;
        }
    }
    if (t == 0) {
        work.totals.used += used;
        work.totals.skipped += count - used;
    }
    return used;
}

// Updates thread t's band of the parameters with the batch's gradient (thread 0 also the output
// biases) and clears the sums for the next batch.
void updateBand(EpochWork& work, int t, uint64_t step, uint64_t batchUsed) {
    ColumnBand& band = work.bands[t];
    if (batchUsed == 0) return;
    const AdamWStep factors = adamwStep(work.settings.optimiser, step, learningRate(work.settings.schedule, step));
    const float inverse = 1.0f / float(batchUsed);
    float* parameters = work.state.parameters.data();
    float* sums = band.gradient();
    for (size_t row = 0; band.width && row < COLUMN_ROWS; row++)
        adamwUpdate(parameters, work.state.optimiser, work.settings.optimiser, factors, row * HIDDEN + band.first,
                    band.width, sums + row * band.width, inverse);
    std::fill(band.sums.begin(), band.sums.end(), ColumnGroup{});
    if (t == 0) {
        float* biasSums = work.totals.outputBiasSums;
        adamwUpdate(parameters, work.state.optimiser, work.settings.optimiser, factors, OUTPUT_BIAS_AT,
                    NNUE_OUTPUT_BUCKETS, biasSums, inverse);
        std::fill(biasSums, biasSums + NNUE_OUTPUT_BUCKETS, 0.0f);
    }
}

void epochWorker(EpochWork& work, int t) {
    const uint64_t count = work.order.size(), batch = batchSizeOf(work.settings);
    const uint64_t batches = (count + batch - 1) / batch;
    for (uint64_t b = 0; b < batches; b++) {
        const uint64_t batchBegin = b * batch, batchEnd = std::min(count, batchBegin + batch);
        uint64_t batchUsed = 0;
        for (uint64_t chunkBegin = batchBegin; chunkBegin < batchEnd; chunkBegin += work.chunkSize) {
            const uint64_t chunkCount = std::min(work.chunkSize, batchEnd - chunkBegin);
            uint64_t begin, end;
            shareOf(chunkCount, t, work.threads, 1, begin, end);
            forwardShare(work, chunkBegin, begin, end);
            work.sync.arrive_and_wait();
            batchUsed += addChunkGradient(work, t, chunkCount);
            if (chunkBegin + chunkCount == batchEnd) updateBand(work, t, work.state.optimiser.steps + b + 1, batchUsed);
            work.sync.arrive_and_wait();
        }
        if (t == 0 && work.progress) work.progress(batchEnd);
    }
}

}  // namespace

LossReport trainEpoch(TrainingState& state, const RecordCollection& records, const std::vector<uint32_t>& order,
                      const TrainingSettings& settings, const ProgressHook& progress) {
    const int threads = std::max(1, settings.threads);
    const uint64_t batch = batchSizeOf(settings);
    const uint64_t chunkSize = std::min(batch, std::max<uint64_t>(64, CHUNK_BYTES / sizeof(HiddenLayer)));
    EpochWork work{state, records, order, settings, progress, threads, state.optimiser.steps, chunkSize,
                   std::vector<Slot>(chunkSize), std::vector<HiddenLayer>(chunkSize), std::vector<ColumnBand>(threads),
                   EpochTotals{}, std::barrier<>(threads)};
    for (int t = 0; t < threads; t++) {
        uint64_t begin, end;
        shareOf(HIDDEN, t, threads, COLUMN_GROUP, begin, end);
        ColumnBand& band = work.bands[t];
        band.first = static_cast<int>(begin);
        band.width = static_cast<int>(end - begin);
        band.sums.resize(COLUMN_ROWS * band.width / COLUMN_GROUP);
    }
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; t++) workers.emplace_back(epochWorker, std::ref(work), t);
    epochWorker(work, 0);
    for (std::thread& worker : workers) worker.join();
    state.optimiser.steps += (order.size() + batch - 1) / batch;
    LossReport report;
    report.positions = work.totals.used;
    report.skipped = work.totals.skipped;
    report.loss = report.positions ? work.totals.loss / double(report.positions) : 0;
    return report;
}

LossReport measureLoss(const float* parameters, const RecordCollection& records, const std::vector<uint32_t>& indices,
                       const TrainingSettings& settings) {
    const int threads = std::max(1, settings.threads);
    const uint64_t blocks = (indices.size() + LOSS_BLOCK - 1) / LOSS_BLOCK;
    std::vector<LossReport> blockSums(blocks);
    auto measure = [&](int t) {
        uint64_t first, last;
        shareOf(blocks, t, threads, 1, first, last);
        TrainingSample sample;
        HiddenLayer hidden;
        for (uint64_t block = first; block < last; block++) {
            LossReport& sums = blockSums[block];
            for (uint64_t i = block * LOSS_BLOCK; i < std::min<uint64_t>(indices.size(), (block + 1) * LOSS_BLOCK); i++) {
                if (!sampleFromRecord(recordAt(records, indices[i]), settings.blend, sample)) {
                    sums.skipped++;
                    continue;
                }
                sums.loss += sampleLoss(forwardPass(parameters, sample, hidden), sample.target, settings.blend.scale).loss;
                sums.positions++;
            }
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; t++) workers.emplace_back(measure, t);
    measure(0);
    for (std::thread& worker : workers) worker.join();
    LossReport report;
    for (const LossReport& sums : blockSums) {
        report.loss += sums.loss;
        report.positions += sums.positions;
        report.skipped += sums.skipped;
    }
    report.loss = report.positions ? report.loss / double(report.positions) : 0;
    return report;
}
