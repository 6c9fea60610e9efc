// Shuffles and splits of record numbers.
#include "train/record_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "board/xorshift.h"
#include "training/training_record.h"

// Splits record numbers into training and held-out sets and puts the training numbers into a new
// order for each epoch. The order is shuffled as a whole when the records fit in memory; otherwise
// it is shuffled window by window, so that a stretch of the epoch touches a limited set of chunks.
// The plan's chunkRecords chooses between the two, 0 meaning the whole. Every shuffle works in
// place on the order it is given, so replaying an epoch takes the same seeds and all the earlier
// shuffles in turn.
std::vector<uint32_t> allRecordNumbers(uint64_t count) {
    std::vector<uint32_t> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0u);
    return numbers;
}

namespace {

// A chunk of 2 MiB of neighbouring records, and at least this many chunks a window.
constexpr uint64_t CHUNK_RECORDS = 1 << 16;
constexpr uint64_t LEAST_WINDOW_CHUNKS = 16;

void shuffleRange(uint32_t* numbers, uint64_t count, XorShiftRandom& random) {
    for (uint64_t i = count; i > 1; i--) std::swap(numbers[i - 1], numbers[random.next() % i]);
}

// Moves every number into its window's range, in place (each number is moved at most once to
// its range): `begin` holds the windows' first positions and, last, the end.
void gatherWindows(std::vector<uint32_t>& numbers, const std::vector<uint32_t>& windowOfChunk, uint64_t chunkRecords,
                   const std::vector<uint64_t>& begin) {
    // next[w] is the first place of window w not yet settled. After a swap the window's own place
    // is looked at again, because the number that came in may belong elsewhere. Windows of 2
    // places holding numbers for windows 1, 0, 0, 1 need one swap, of places 0 and 2.
    std::vector<uint64_t> next(begin.begin(), begin.end() - 1);
    for (uint64_t window = 0; window < next.size(); window++) {
        while (next[window] < begin[window + 1]) {
            uint32_t target = windowOfChunk[numbers[next[window]] / chunkRecords];
            if (target == window) next[window]++;
            else std::swap(numbers[next[window]], numbers[next[target]++]);
        }
    }
}

// `records` must exceed every number in the list, held-out ones included, or the chunk lookup
// would run past its table.
void shuffleInWindows(std::vector<uint32_t>& numbers, uint64_t records, const RecordWindows& windows,
                      uint64_t seed) {
    // A xorshift state of zero yields only zeros, hence the 1.
    XorShiftRandom random{seed ? seed : 1};
    const uint64_t chunks = (records + windows.chunkRecords - 1) / windows.chunkRecords;
    std::vector<uint32_t> chunkOrder = allRecordNumbers(chunks);
    shuffleRange(chunkOrder.data(), chunks, random);
    std::vector<uint32_t> windowOfChunk(chunks);
    for (uint64_t i = 0; i < chunks; i++) windowOfChunk[chunkOrder[i]] = static_cast<uint32_t>(i / windows.windowChunks);
    const uint64_t windowCount = (chunks + windows.windowChunks - 1) / windows.windowChunks;
    std::vector<uint64_t> begin(windowCount + 1, 0);
    // Counted from the numbers themselves, since held-out records leave gaps in the chunks. The
    // counts sit one place up, so the running sum turns counts of 3 and 5 into the bounds 0, 3, 8.
    for (uint32_t number : numbers) begin[windowOfChunk[number / windows.chunkRecords] + 1]++;
    for (uint64_t w = 0; w < windowCount; w++) begin[w + 1] += begin[w];
    gatherWindows(numbers, windowOfChunk, windows.chunkRecords, begin);
    for (uint64_t w = 0; w < windowCount; w++) shuffleRange(numbers.data() + begin[w], begin[w + 1] - begin[w], random);
}

}  // namespace

void shuffleRecordNumbers(std::vector<uint32_t>& numbers, uint64_t seed) {
    XorShiftRandom random{seed ? seed : 1};
    shuffleRange(numbers.data(), numbers.size(), random);
}

RecordWindows planRecordWindows(uint64_t records, uint64_t memoryBytes) {
    // A record takes 32 bytes mapped and 4 for its number in the order.
    const uint64_t needed = records * (sizeof(TrainingRecord) + sizeof(uint32_t));
    // Memory of 0 means unknown and plans no windows. At 16 GiB, up to 357913941 records (36 bytes
    // each, within 12 GiB) are shuffled whole.
    if (memoryBytes == 0 || needed <= memoryBytes / 4 * 3) return {};
    const uint64_t windowRecords = std::max<uint64_t>(1, memoryBytes / 4 / sizeof(TrainingRecord));
    // A window covers a quarter of the memory: at 16 GiB, 2048 chunks of 65536 records. At 16 MiB
    // it has 131072 records, so the chunk shrinks to 8192 to keep 16 a window.
    const uint64_t chunk = std::clamp<uint64_t>(windowRecords / LEAST_WINDOW_CHUNKS, 1, CHUNK_RECORDS);
    return {chunk, std::max<uint64_t>(1, windowRecords / chunk)};
}

void shuffleEpochOrder(std::vector<uint32_t>& numbers, uint64_t records, const RecordWindows& windows, uint64_t seed) {
    if (windows.chunkRecords == 0) shuffleRecordNumbers(numbers, seed);
    else shuffleInWindows(numbers, records, windows, seed);
}

void splitHeldOut(uint64_t count, double fraction, uint64_t seed, std::vector<uint32_t>& training,
                  std::vector<uint32_t>& heldOut) {
    // Whole runs of neighbours are held out, not single records. 10000 records make 65 runs of up
    // to 156, and a fraction of 0.05 holds out 3 of them.
    const uint64_t run = std::clamp<uint64_t>(count / 64, 1, 1024);
    const uint64_t runs = (count + run - 1) / run;
    uint64_t heldRuns = 0;
    // With two runs or more, a positive fraction leaves neither side empty.
    if (fraction > 0 && runs >= 2)
        heldRuns = std::clamp<uint64_t>(static_cast<uint64_t>(std::llround(fraction * double(runs))), 1, runs - 1);
    std::vector<uint32_t> order = allRecordNumbers(runs);
    shuffleRecordNumbers(order, seed);
    std::vector<bool> held(runs, false);
    for (uint64_t i = 0; i < heldRuns; i++) held[order[i]] = true;
    training.clear();
    heldOut.clear();
    for (uint64_t r = 0; r < count; r++) (held[r / run] ? heldOut : training).push_back(static_cast<uint32_t>(r));
}

uint64_t epochSeed(uint64_t seed, int epoch) {
    XorShiftRandom random{(seed ^ 0x9e3779b97f4a7c15ull) + uint64_t(epoch) * 0x2545f4914f6cdd1dull};
    // The set low bit keeps the seed from being 0, which the shuffles would replace by 1.
    return random.next() | 1;
}
