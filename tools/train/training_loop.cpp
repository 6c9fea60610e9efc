// The training threads: per-thread gradient buffers for a batch, then a shared reduction and
// update, two barriers a batch.
#include "train/training_loop.h"

#include <algorithm>
#include <barrier>
#include <thread>

#include "train/float_network.h"

namespace {

constexpr uint64_t PREFETCH_DISTANCE = 16;

// Each on its own cache line: the threads write them while the others run.
struct alignas(64) ThreadTotals {
    double loss = 0;
    uint64_t used = 0;
    uint64_t skipped = 0;
    uint64_t usedInBatch = 0;
};

struct EpochWork {
    TrainingState& state;
    const RecordCollection& records;
    const std::vector<uint32_t>& order;
    const TrainingSettings& settings;
    const ProgressHook& progress;
    int threads;
    uint64_t firstStep;  // the optimiser's update count when the epoch began
    std::vector<ParameterArray> gradients;  // one a thread
    ParameterArray meanGradient;
    std::vector<ThreadTotals> totals;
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

// Forward pass, loss and gradient of records order[begin, end) into one thread's buffer.
void learnFrom(EpochWork& work, uint64_t begin, uint64_t end, float* gradients, ThreadTotals& totals) {
    const float* parameters = work.state.parameters.data();
    const TargetBlend& blend = work.settings.blend;
    TrainingSample sample;
    HiddenLayer hidden;
    double lossSum = 0;
    uint64_t used = 0;
    for (uint64_t i = begin; i < end; i++) {
        // The records are read in shuffled order: ask for one a few samples ahead.
        if (i + PREFETCH_DISTANCE < end) __builtin_prefetch(&recordAt(work.records, work.order[i + PREFETCH_DISTANCE]));
        uint32_t number = work.order[i];
        if (!sampleFromRecord(recordAt(work.records, number), blend, sample, work.settings.mirror && mirrorsThisEpoch(work, number))) {
            totals.skipped++;
            continue;
        }
        float output = forwardPass(parameters, sample, hidden);
        SampleLoss loss = sampleLoss(output, sample.target, blend.scale);
        lossSum += loss.loss;
        addGradient(parameters, sample, hidden, loss.outputGradient, gradients);
        used++;
    }
    totals.loss += lossSum;
    totals.usedInBatch = used;
    totals.used += used;
}

// Adds the threads' buffers over this thread's slice of the parameters (clearing them for the
// next batch) and updates that slice.
void updateSlice(EpochWork& work, int t, uint64_t step) {
    uint64_t batchUsed = 0;
    for (const ThreadTotals& totals : work.totals) batchUsed += totals.usedInBatch;
    if (batchUsed == 0) return;
    uint64_t begin, end;
    shareOf(PARAMETER_SLOTS, t, work.threads, 64, begin, end);
    float* mean = work.meanGradient.data();
    const float inverse = 1.0f / float(batchUsed);
    for (uint64_t j = begin; j < end; j++) mean[j] = 0;
    for (ParameterArray& buffer : work.gradients) {
        float* values = buffer.data();
        for (uint64_t j = begin; j < end; j++) {
            mean[j] += values[j];
            values[j] = 0;
        }
    }
    for (uint64_t j = begin; j < end; j++) mean[j] *= inverse;
    float rate = learningRate(work.settings.schedule, step);
    adamwUpdate(work.state.parameters.data(), mean, work.state.optimiser, work.settings.optimiser, begin,
                std::min<uint64_t>(end, PARAMETER_COUNT), step, rate);
}

void epochWorker(EpochWork& work, int t) {
    const uint64_t count = work.order.size(), batch = batchSizeOf(work.settings);
    const uint64_t batches = (count + batch - 1) / batch;
    float* gradients = work.gradients[t].data();
    for (uint64_t b = 0; b < batches; b++) {
        uint64_t batchBegin = b * batch, batchEnd = std::min(count, batchBegin + batch), begin, end;
        shareOf(batchEnd - batchBegin, t, work.threads, 1, begin, end);
        learnFrom(work, batchBegin + begin, batchBegin + end, gradients, work.totals[t]);
        work.sync.arrive_and_wait();
        updateSlice(work, t, work.state.optimiser.steps + b + 1);
        work.sync.arrive_and_wait();
        if (t == 0 && work.progress) work.progress(batchEnd);
    }
}

LossReport sumTotals(const std::vector<ThreadTotals>& totals) {
    LossReport report;
    double loss = 0;
    for (const ThreadTotals& t : totals) {
        loss += t.loss;
        report.positions += t.used;
        report.skipped += t.skipped;
    }
    report.loss = report.positions ? loss / double(report.positions) : 0;
    return report;
}

}  // namespace

LossReport trainEpoch(TrainingState& state, const RecordCollection& records, const std::vector<uint32_t>& order,
                      const TrainingSettings& settings, const ProgressHook& progress) {
    const int threads = std::max(1, settings.threads);
    EpochWork work{state, records, order, settings, progress, threads, state.optimiser.steps, {}, ParameterArray(),
                   std::vector<ThreadTotals>(threads), std::barrier<>(threads)};
    work.gradients.resize(threads);
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; t++) workers.emplace_back(epochWorker, std::ref(work), t);
    epochWorker(work, 0);
    for (std::thread& worker : workers) worker.join();
    uint64_t batch = batchSizeOf(settings);
    state.optimiser.steps += (order.size() + batch - 1) / batch;
    return sumTotals(work.totals);
}

LossReport measureLoss(const float* parameters, const RecordCollection& records, const std::vector<uint32_t>& indices,
                       const TrainingSettings& settings) {
    const int threads = std::max(1, settings.threads);
    std::vector<ThreadTotals> totals(threads);
    auto measure = [&](int t) {
        uint64_t begin, end;
        shareOf(indices.size(), t, threads, 1, begin, end);
        TrainingSample sample;
        HiddenLayer hidden;
        for (uint64_t i = begin; i < end; i++) {
            if (!sampleFromRecord(recordAt(records, indices[i]), settings.blend, sample)) {
                totals[t].skipped++;
                continue;
            }
            totals[t].loss += sampleLoss(forwardPass(parameters, sample, hidden), sample.target, settings.blend.scale).loss;
            totals[t].used++;
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; t++) workers.emplace_back(measure, t);
    measure(0);
    for (std::thread& worker : workers) worker.join();
    return sumTotals(totals);
}
