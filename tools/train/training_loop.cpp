// The training threads. A batch is three rounds of work units, taken in order by whichever thread
// is free: the forward passes of blocks of positions; the gradient of a part of the batch over
// one group of hidden columns, each group's and part's sums apart, added position by position in
// batch order; and the update of a range of inputs' rows (then the rows after the input layer) of
// one group, which adds that group's parts in order and applies them. The input layer's gradient
// is sparse (a position reads at most 64 of thousands of rows), so no thread keeps a copy of the
// whole gradient, and only the input rows a batch's positions read are cleared, added up and
// updated: each forward unit marks the rows its positions read, and a row no position of the batch
// read keeps its weights and moments as they were (the sparse form of Adam; the rest of the net is
// updated every batch). A net with king buckets trains as if each bucket's row held the factor's
// too: the forward passes read a copy of the bucket rows with the factor's added, which the updates
// keep current, and the gradient goes to the bucket rows alone, the factor's being the sum of its
// buckets'; so a position reads and adds to one row a piece, as without buckets. A unit waits only
// for the units it reads (a gradient unit for the forward passes over its part, an update for its
// group's parts, the next batch's forward passes for every update), and is taken only once it can
// start, so that a thread the system holds back holds back no unit but the one it runs.
#include "train/training_loop.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "train/float_network.h"
#include "train/quantise.h"

namespace {

constexpr uint64_t PREFETCH_DISTANCE = 16;
// Positions a forward unit takes.
constexpr uint64_t FORWARD_BLOCK = 256;
// Each column group's gradient is summed in this many parts of the batch's positions, so that
// there are gradient units enough for every thread; the parts are added in order by the updates.
constexpr int GRADIENT_PARTS = std::max(1, 64 / COLUMN_GROUPS);
constexpr int GRADIENT_UNITS = COLUMN_GROUPS * GRADIENT_PARTS;
// Each column group's rows are added up and updated in this many ranges, for the same reason.
constexpr int UPDATE_RANGES = std::max(1, 64 / COLUMN_GROUPS);
constexpr int UPDATE_UNITS = COLUMN_GROUPS * UPDATE_RANGES;
// Losses are summed in blocks of this many positions, then the blocks in order.
constexpr uint64_t LOSS_BLOCK = 4096;
// How long a thread checks for what it waits for before it sleeps.
constexpr auto SPIN_TIME = std::chrono::microseconds(500);
// The input rows a forward unit's positions read, one bit a row, in words of 64 rows.
constexpr size_t MAX_FEATURE_ROWS = size_t(NNUE_INPUTS) + size_t(nnueInputRows(NNUE_MAX_KING_BUCKETS));
constexpr size_t MAX_ROW_WORDS = (MAX_FEATURE_ROWS + 63) / 64;
static_assert(GRADIENT_PARTS <= 64, "a row's parts fit one word");

// One position of the batch: its inputs and what its forward pass gave.
struct Slot {
    TrainingSample sample;
    float outputGradient;
    float loss;
    bool used;
};

// The gradient sums of one column group, SHAPE.columnRows rows of COLUMN_GROUP values.
struct alignas(32) ColumnGroupRow {
    float values[COLUMN_GROUP];
};

// Counts that units wait on, each on a cache line of its own. They are 32 bits wide, so that a
// thread can sleep on each (the system's wait works on words of that size), and compared as
// counts that wrap around.
struct alignas(64) Signal {
    std::atomic<uint32_t> count{0};
    std::atomic<uint32_t> sleepers{0};  // threads asleep until it advances
};
struct alignas(64) ForwardUnitDone {
    Signal batches;     // the batches whose forward unit this is that are done
    uint64_t used = 0;  // positions it used in the last of them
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
    uint64_t forwardUnits;   // a batch's forward units, which come first
    uint64_t unitsPerBatch;  // those, the gradient units, one for the output biases and the updates
    std::vector<Slot> slots;
    std::vector<ColumnGroupHidden> hidden;  // column group g's of every position at g * batchSize
    std::vector<ColumnGroupRow> groupSums;  // part p of column group g at (p * COLUMN_GROUPS + g) * SHAPE.columnRows
    std::unique_ptr<ForwardUnitDone[]> forwardDone;
    std::unique_ptr<Signal[]> partsDone;  // each column group's gradient parts done this epoch
    size_t rowWords;                 // words of a set of input rows
    std::vector<uint64_t> rowsRead;  // the rows forward unit u's positions read, at u * rowWords
    float* inputRows;                // the rows the forward passes read (forwardPassFromInputRows)
    float* weights;                  // the rest of the net the forward passes and gradients read
    float* rounded = nullptr;        // with rounded weights: the rounded copy that `weights` is
    double loss = 0;
    uint64_t used = 0;
    uint64_t skipped = 0;
    alignas(64) std::atomic<uint64_t> nextUnit{0};  // taken by every thread: on lines of their own
    alignas(64) std::atomic<uint64_t> unitsDone{0};
    Signal batchesDone = {};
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

// Whether a signal's `count` has reached `target`, or passed it by less than half the range.
bool countReached(uint32_t count, uint32_t target) { return int32_t(count - target) >= 0; }

bool reached(const Signal& signal, uint32_t target) {
    return countReached(signal.count.load(std::memory_order_acquire), target);
}

void advance(Signal& signal) {
    // Sequentially consistent with the sleepers' count, so that a thread about to sleep either
    // sees the new count or is woken.
    signal.count.fetch_add(1, std::memory_order_seq_cst);
    if (signal.sleepers.load(std::memory_order_seq_cst)) signal.count.notify_all();
}

// A forward unit marks the rows its positions read one byte a row, in stores that wait on nothing,
// and packs them into bits once.
struct RowMarks {
    alignas(64) uint8_t read[MAX_ROW_WORDS * 64];
};

void markRowsRead(const TrainingSample& sample, RowMarks& marks) {
    for (int n = 0; n < sample.featureCount; n++) {
        marks.read[sample.ours[n]] = 1;
        marks.read[sample.theirs[n]] = 1;
    }
}

void packRowMarks(const RowMarks& marks, size_t words, uint64_t* rows) {
    for (size_t w = 0; w < words; w++) {
        uint64_t bits = 0;
        for (int k = 0; k < 64; k++) bits |= uint64_t(marks.read[w * 64 + k]) << k;
        rows[w] = bits;
    }
}

// Forward passes and losses of the batch's positions [begin, end) into their slots, and the input
// rows they read.
void forwardUnit(EpochWork& work, uint64_t b, uint64_t unit) {
    uint64_t batchBegin, batchEnd;
    batchRange(work, b, batchBegin, batchEnd);
    const uint64_t begin = std::min(batchEnd, batchBegin + unit * FORWARD_BLOCK);
    const uint64_t end = std::min(batchEnd, begin + FORWARD_BLOCK);
    const float* parameters = work.weights;
    const TargetBlend& blend = work.settings.blend;
    HiddenLayer hidden;
    uint64_t used = 0;
    RowMarks marks;
    std::fill(marks.read, marks.read + work.rowWords * 64, uint8_t(0));
    for (uint64_t i = begin; i < end; i++) {
        // The records are read in shuffled order: ask for one a few samples ahead.
        if (i + PREFETCH_DISTANCE < end) __builtin_prefetch(&recordAt(work.records, work.order[i + PREFETCH_DISTANCE]));
        uint32_t number = work.order[i];
        Slot& slot = work.slots[i - batchBegin];
        slot.used = sampleFromRecord(recordAt(work.records, number), blend, slot.sample,
                                     work.settings.mirror && mirrorsThisEpoch(work, number));
        if (!slot.used) continue;
        SampleLoss loss = sampleLoss(forwardPassFromInputRows(parameters, work.inputRows, slot.sample, hidden),
                                     slot.sample.target, blend.scale);
        // Kept by column group, so that each group's gradient unit reads its own values in a row.
        for (int group = 0; group < COLUMN_GROUPS; group++)
            copyColumnGroup(hidden, group, work.hidden[group * work.batchSize + (i - batchBegin)]);
        slot.outputGradient = loss.outputGradient;
        slot.loss = loss.loss;
        markRowsRead(slot.sample, marks);
        used++;
    }
    packRowMarks(marks, work.rowWords, &work.rowsRead[unit * work.rowWords]);
    work.forwardDone[unit].used = used;
    advance(work.forwardDone[unit].batches);
}

// Positions [begin, end) of a batch of `count` that gradient part `part` sums.
void partRange(uint64_t count, int part, uint64_t& begin, uint64_t& end) {
    begin = count * part / GRADIENT_PARTS;
    end = count * (part + 1) / GRADIENT_PARTS;
}

// The input rows that the batch's positions [begin, end) read: all that the forward units over
// them read, so that a range which ends inside a unit takes the rows of the unit's other
// positions too (their sums are cleared and stay zero).
void rowsReadBy(const EpochWork& work, uint64_t begin, uint64_t end, uint64_t* out) {
    std::fill(out, out + work.rowWords, 0);
    for (uint64_t unit = begin / FORWARD_BLOCK; begin < end && unit * FORWARD_BLOCK < end; unit++) {
        const uint64_t* rows = &work.rowsRead[unit * work.rowWords];
        for (size_t w = 0; w < work.rowWords; w++) out[w] |= rows[w];
    }
}

// How many of the batch's `count` positions are used, once the forward units over them are done
// (a short last batch leaves the rest without positions, and they may still be running).
uint64_t positionsUsed(const EpochWork& work, uint64_t count) {
    uint64_t used = 0;
    for (uint64_t unit = 0; unit * FORWARD_BLOCK < count; unit++) used += work.forwardDone[unit].used;
    return used;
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
    return work.groupSums[(size_t(part) * COLUMN_GROUPS + group) * SHAPE.columnRows].values;
}

// Sums a part of the batch's gradient over a column group. The sums of the input rows the part's
// positions read and of the rows after the input layer are cleared here, not after the update that
// reads them, so that the rows the positions add to are in this thread's cache; the other rows'
// sums are stale and never read this batch.
void gradientUnit(EpochWork& work, int group, int part, uint64_t count) {
    const float* parameters = work.weights;
    float* sums = groupSumsOf(work, part, group);
    uint64_t begin, end;
    partRange(count, part, begin, end);
    uint64_t rows[MAX_ROW_WORDS];
    rowsReadBy(work, begin, end, rows);
    for (size_t w = 0; w < work.rowWords; w++)
        for (uint64_t bits = rows[w]; bits; bits &= bits - 1) {
            float* row = sums + (w * 64 + size_t(std::countr_zero(bits))) * COLUMN_GROUP;
            std::fill(row, row + COLUMN_GROUP, 0.0f);
        }
    std::fill(sums + SHAPE.featureRows * COLUMN_GROUP, sums + SHAPE.columnRows * COLUMN_GROUP, 0.0f);
    const int first = group * COLUMN_GROUP;
    const ColumnGroupHidden* hidden = &work.hidden[size_t(group) * work.batchSize];
    for (uint64_t s = begin; s < end; s++) {
        const Slot& slot = work.slots[s];
        if (slot.used) addColumnGroupGradient(parameters, slot.sample, hidden[s], slot.outputGradient, first, sums);
    }
    advance(work.partsDone[group]);
}

// The input rows that each gradient part's positions read.
using PartRows = uint64_t[GRADIENT_PARTS][MAX_ROW_WORDS];

// The parts of the batch whose positions read row `row`, one bit a part.
uint64_t partsReading(const PartRows& partRows, size_t row) {
    uint64_t parts = 0;
    for (int p = 0; p < GRADIENT_PARTS; p++) parts |= (partRows[p][row / 64] >> (row % 64) & 1) << p;
    return parts;
}

// A row's gradient over a column group: its sums in the parts in `parts`, added in part order.
void addParts(EpochWork& work, int group, size_t row, uint64_t parts, float* total) {
    std::fill(total, total + COLUMN_GROUP, 0.0f);
    for (int p = 0; p < GRADIENT_PARTS; p++) {
        if (!(parts >> p & 1)) continue;
        const float* part = groupSumsOf(work, p, group) + row * COLUMN_GROUP;
        for (int j = 0; j < COLUMN_GROUP; j++) total[j] += part[j];
    }
}

// Keeps the rounded copy of parameters [begin, begin + count) current after an update.
void roundUpdated(EpochWork& work, size_t begin, size_t count) {
    if (work.rounded) roundParameters(work.state.parameters.data(), work.rounded, begin, count);
}

void updateRow(EpochWork& work, const BatchUpdate& update, int group, size_t row, const float* gradient) {
    const size_t begin = row * HIDDEN + group * COLUMN_GROUP;
    adamwUpdate(work.state.parameters.data(), work.state.optimiser, work.settings.optimiser, update.factors, begin,
                COLUMN_GROUP, gradient, update.inverse);
    roundUpdated(work, begin, COLUMN_GROUP);
}

// A bucketed net's row as the forward passes read it, the factor's row added (and rounded, when
// the run trains on rounded weights), over columns [first, first + count).
void foldRow(EpochWork& work, size_t row, int first, int count) {
    foldFactorRow(work.state.parameters.data(), work.inputRows, row, first, count);
    if (work.rounded) roundParameters(work.inputRows, work.inputRows, row * HIDDEN + first, count);
}

// Updates the rows of one input (a piece on a square, as a perspective sees it) over a column
// group, if the batch read any of them: its one row in a net without buckets; with them, the row
// of each bucket whose positions read it, then the factor's row, whose gradient is the sum of
// theirs (each of those positions read the factor's row too), then the rows the forward passes
// read, every bucket's row plus the factor's.
void updateInput(EpochWork& work, const BatchUpdate& update, int group, size_t input, const PartRows& partRows) {
    alignas(32) float gradient[COLUMN_GROUP];
    if (!SHAPE.kingBuckets) {
        if (const uint64_t parts = partsReading(partRows, input)) {
            addParts(work, group, input, parts, gradient);
            updateRow(work, update, group, input, gradient);
        }
        return;
    }
    alignas(32) float factorGradient[COLUMN_GROUP] = {};
    bool read = false;
    for (int bucket = 0; bucket < SHAPE.kingBuckets; bucket++) {
        const size_t row = NNUE_INPUTS * size_t(bucket + 1) + input;
        const uint64_t parts = partsReading(partRows, row);
        if (!parts) continue;
        addParts(work, group, row, parts, gradient);
        for (int j = 0; j < COLUMN_GROUP; j++) factorGradient[j] += gradient[j];
        updateRow(work, update, group, row, gradient);
        read = true;
    }
    if (!read) return;
    updateRow(work, update, group, input, factorGradient);
    for (int bucket = 0; bucket < SHAPE.kingBuckets; bucket++)
        foldRow(work, NNUE_INPUTS * size_t(bucket + 1) + input, group * COLUMN_GROUP, COLUMN_GROUP);
}

// Updates a column group over a range of its items, the NNUE_INPUTS inputs and then the rows after
// the input layer: an input's rows if the batch's `count` positions read any, each from the parts
// whose positions read it, and every row after the input layer from all parts.
void updateUnit(EpochWork& work, uint64_t b, int group, int range, uint64_t count, uint64_t used) {
    if (!used) return;
    const BatchUpdate update = batchUpdate(work, b, used);
    PartRows partRows;
    for (int p = 0; p < GRADIENT_PARTS; p++) {
        uint64_t begin, end;
        partRange(count, p, begin, end);
        rowsReadBy(work, begin, end, partRows[p]);
    }
    const size_t items = NNUE_INPUTS + (SHAPE.columnRows - SHAPE.featureRows);
    const uint64_t allParts = GRADIENT_PARTS == 64 ? ~uint64_t(0) : (uint64_t(1) << GRADIENT_PARTS) - 1;
    alignas(32) float gradient[COLUMN_GROUP];
    for (size_t item = items * range / UPDATE_RANGES; item < items * (range + 1) / UPDATE_RANGES; item++) {
        if (item < NNUE_INPUTS) {
            updateInput(work, update, group, item, partRows);
            continue;
        }
        const size_t row = SHAPE.featureRows + (item - NNUE_INPUTS);
        addParts(work, group, row, allParts, gradient);
        updateRow(work, update, group, row, gradient);
    }
}

// The batch's loss and counts, and the gradient and update of the output biases, in batch order.
void outputBiasUnit(EpochWork& work, uint64_t b, uint64_t count, uint64_t used) {
    alignas(32) float sums[NNUE_OUTPUT_BUCKETS] = {};
    for (uint64_t s = 0; s < count; s++) {
        const Slot& slot = work.slots[s];
        if (!slot.used) continue;
        work.loss += slot.loss;
        sums[nnueOutputBucket(slot.sample.pieceCount)] += slot.outputGradient;
    }
    work.used += used;
    work.skipped += count - used;
    if (used == 0) return;
    const BatchUpdate update = batchUpdate(work, b, used);
    adamwUpdate(work.state.parameters.data(), work.state.optimiser, work.settings.optimiser, update.factors,
                SHAPE.outputBiasAt, NNUE_OUTPUT_BUCKETS, sums, update.inverse);
    roundUpdated(work, SHAPE.outputBiasAt, NNUE_OUTPUT_BUCKETS);
}

// A unit of the epoch, by its number: batch b's forward units, then its gradient units (by part
// first, so that the first parts start while the last forward units run), the output biases
// (ready with the last part, and run beside it) and the updates (by column group first).
enum UnitKind { FORWARD_UNIT, GRADIENT_UNIT, UPDATE_UNIT, OUTPUT_BIAS_UNIT };
struct Unit {
    UnitKind kind;
    uint64_t batch;
    uint64_t count;      // the batch's positions
    uint64_t begin;      // the positions [begin, end) that it reads of the forward units' results
    uint64_t end;
    uint64_t index = 0;  // a forward unit's number in its batch
    int group = 0;
    int part = 0;        // a gradient unit's part of the batch, an update's range of rows
};

Unit unitOf(const EpochWork& work, uint64_t number) {
    const uint64_t b = number / work.unitsPerBatch, k = number % work.unitsPerBatch;
    uint64_t batchBegin, batchEnd;
    batchRange(work, b, batchBegin, batchEnd);
    Unit unit{OUTPUT_BIAS_UNIT, b, batchEnd - batchBegin, 0, batchEnd - batchBegin};
    if (k < work.forwardUnits) {
        unit.kind = FORWARD_UNIT;
        unit.index = k;
    } else if (k < work.forwardUnits + GRADIENT_UNITS) {
        const int gradient = static_cast<int>(k - work.forwardUnits);
        unit.kind = GRADIENT_UNIT;
        unit.group = gradient % COLUMN_GROUPS;
        unit.part = gradient / COLUMN_GROUPS;
        partRange(unit.count, unit.part, unit.begin, unit.end);
    } else if (k > work.forwardUnits + GRADIENT_UNITS) {
        const int update = static_cast<int>(k - work.forwardUnits - GRADIENT_UNITS - 1);
        unit.kind = UPDATE_UNIT;
        unit.group = update / UPDATE_RANGES;
        unit.part = update % UPDATE_RANGES;
    }
    return unit;
}

// The first of what the unit reads that is not yet done, as a signal and the count it must
// reach; null when the unit can start. A gradient unit reads the forward units over its part, an
// update its group's parts, the output biases every forward unit of the batch, and the next
// batch's forward units every unit of this one.
Signal* pendingSignal(EpochWork& work, const Unit& unit, uint32_t& target) {
    switch (unit.kind) {
    case FORWARD_UNIT:
        target = uint32_t(unit.batch);
        return reached(work.batchesDone, target) ? nullptr : &work.batchesDone;
    case UPDATE_UNIT:
        target = uint32_t((unit.batch + 1) * GRADIENT_PARTS);
        return reached(work.partsDone[unit.group], target) ? nullptr : &work.partsDone[unit.group];
    case GRADIENT_UNIT:
    case OUTPUT_BIAS_UNIT:
        target = uint32_t(unit.batch + 1);
        for (uint64_t f = unit.begin / FORWARD_BLOCK; f * FORWARD_BLOCK < unit.end; f++)
            if (!reached(work.forwardDone[f].batches, target)) return &work.forwardDone[f].batches;
        return nullptr;
    }
    return nullptr;
}

void runUnit(EpochWork& work, const Unit& unit) {
    switch (unit.kind) {
    case FORWARD_UNIT: forwardUnit(work, unit.batch, unit.index); break;
    case GRADIENT_UNIT: gradientUnit(work, unit.group, unit.part, unit.count); break;
    case UPDATE_UNIT:
        updateUnit(work, unit.batch, unit.group, unit.part, unit.count, positionsUsed(work, unit.count));
        break;
    case OUTPUT_BIAS_UNIT:
        outputBiasUnit(work, unit.batch, unit.count, positionsUsed(work, unit.count));
        // Units of the next batch wait for this one, so no two calls overlap.
        if (work.progress) work.progress(unit.batch * work.batchSize + unit.count);
        break;
    }
}

// Waits until `signal` reaches `target`, or another thread takes unit `number`. Most waits are
// shorter than a unit, so it checks for a while first: a thread put to sleep on a busy machine
// may wait a scheduler slice to run again.
void waitFor(EpochWork& work, Signal& signal, uint32_t target, uint64_t number) {
    const auto spinEnd = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int checks = 1; !(checks % 64 == 0 && std::chrono::steady_clock::now() > spinEnd); checks++) {
        if (reached(signal, target) || work.nextUnit.load(std::memory_order_relaxed) != number) return;
#if defined(__SSE2__)
        __builtin_ia32_pause();
#endif
    }
    // Once another thread takes the unit, what it waits for is done, so this sleep ends then too.
    signal.sleepers.fetch_add(1, std::memory_order_seq_cst);
    for (uint32_t seen; !countReached(seen = signal.count.load(std::memory_order_seq_cst), target);)
        signal.count.wait(seen, std::memory_order_seq_cst);
    signal.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

// Takes the units in order, each only once it can start, so that a thread held back holds back
// no unit but its own, until none is left.
void epochWorker(EpochWork& work) {
    const uint64_t total = work.batches * work.unitsPerBatch;
    for (uint64_t number; (number = work.nextUnit.load(std::memory_order_acquire)) < total;) {
        const Unit unit = unitOf(work, number);
        uint32_t target;
        if (Signal* signal = pendingSignal(work, unit, target)) {
            waitFor(work, *signal, target, number);
            continue;
        }
        if (!work.nextUnit.compare_exchange_strong(number, number + 1, std::memory_order_acq_rel)) continue;
        runUnit(work, unit);
        // The last unit of a batch done lets the next batch's forward units start.
        if (work.unitsDone.fetch_add(1, std::memory_order_acq_rel) + 1 == (unit.batch + 1) * work.unitsPerBatch)
            advance(work.batchesDone);
    }
}

}  // namespace

LossReport trainEpoch(TrainingState& state, const RecordCollection& records, const std::vector<uint32_t>& order,
                      const TrainingSettings& settings, const ProgressHook& progress) {
    const int threads = std::max(1, settings.threads);
    const uint64_t batch = std::min<uint64_t>(batchSizeOf(settings), std::max<size_t>(1, order.size()));
    const uint64_t forwardUnits = (batch + FORWARD_BLOCK - 1) / FORWARD_BLOCK;
    const size_t rowWords = (SHAPE.featureRows + 63) / 64;
    EpochWork work{state, records, order, settings, progress, state.optimiser.steps, batch,
                   (order.size() + batch - 1) / batch, forwardUnits, forwardUnits + GRADIENT_UNITS + UPDATE_UNITS + 1,
                   std::vector<Slot>(batch), std::vector<ColumnGroupHidden>(batch * COLUMN_GROUPS),
                   std::vector<ColumnGroupRow>(SHAPE.columnRows * GRADIENT_UNITS),
                   std::make_unique<ForwardUnitDone[]>(forwardUnits), std::make_unique<Signal[]>(COLUMN_GROUPS),
                   rowWords, std::vector<uint64_t>(forwardUnits * rowWords), state.parameters.data(),
                   state.parameters.data()};
    std::unique_ptr<ParameterArray> roundedWeights;
    if (settings.roundedWeights) {
        roundedWeights = std::make_unique<ParameterArray>();
        work.rounded = work.weights = work.inputRows = roundedWeights->data();
        roundParameters(state.parameters.data(), work.rounded, 0, SHAPE.parameterSlots);
    }
    // A bucketed net's forward passes read its rows with the factor's added, one row a piece; the
    // updates keep them so.
    std::unique_ptr<ParameterArray> foldedRows;
    if (SHAPE.kingBuckets) {
        foldedRows = std::make_unique<ParameterArray>();
        work.inputRows = foldedRows->data();
        for (size_t row = NNUE_INPUTS; row < SHAPE.featureRows; row++) foldRow(work, row, 0, HIDDEN);
    }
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
