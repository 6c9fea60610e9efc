// Shuffles and splits of record numbers.
#include "train/record_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "board/xorshift.h"

std::vector<uint32_t> allRecordNumbers(uint64_t count) {
    std::vector<uint32_t> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0u);
    return numbers;
}

void shuffleRecordNumbers(std::vector<uint32_t>& numbers, uint64_t seed) {
    // A xorshift state of zero stays zero, so seed 0 is replaced by 1 and gives the same order as
    // seed 1.
    XorShiftRandom random{seed ? seed : 1};
    for (size_t i = numbers.size(); i > 1; i--) std::swap(numbers[i - 1], numbers[random.next() % i]);
}

void splitHeldOut(uint64_t count, double fraction, uint64_t seed, std::vector<uint32_t>& training,
                  std::vector<uint32_t>& heldOut) {
    // For 10000 records a run is 156 long, which makes 65 runs, the last with only 16 records; a
    // fraction of 0.05 then holds out 3 runs. Below 64 records the lower bound keeps the run at 1,
    // so the divisions by it stay valid.
    const uint64_t run = std::clamp<uint64_t>(count / 64, 1, 1024);
    const uint64_t runs = (count + run - 1) / run;
    uint64_t heldRuns = 0;
    // With fewer than two runs nothing is held out: the upper bound runs - 1 would fall below the
    // lower bound 1, which std::clamp does not allow.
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
    // The low bit keeps the seed from being zero, so shuffleRecordNumbers uses it unchanged.
    return random.next() | 1;
}
