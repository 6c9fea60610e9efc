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
    XorShiftRandom random{seed ? seed : 1};
    for (size_t i = numbers.size(); i > 1; i--) std::swap(numbers[i - 1], numbers[random.next() % i]);
}

void holdOut(std::vector<uint32_t>& numbers, double fraction, std::vector<uint32_t>& heldOut) {
    size_t count = static_cast<size_t>(std::llround(fraction * double(numbers.size())));
    if (fraction > 0 && numbers.size() >= 2) count = std::clamp<size_t>(count, 1, numbers.size() - 1);
    heldOut.assign(numbers.end() - count, numbers.end());
    numbers.resize(numbers.size() - count);
}

uint64_t epochSeed(uint64_t seed, int epoch) {
    XorShiftRandom random{(seed ^ 0x9e3779b97f4a7c15ull) + uint64_t(epoch) * 0x2545f4914f6cdd1dull};
    return random.next() | 1;
}
