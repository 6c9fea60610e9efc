// The order records are trained in: a seeded shuffle, a held-out validation share, and a new
// shuffle every epoch that a resumed run can replay.
#pragma once

#include <cstdint>
#include <vector>

// 0 .. count - 1.
std::vector<uint32_t> allRecordNumbers(uint64_t count);

// Fisher-Yates with the seeded xorshift generator: the same seed, the same order.
void shuffleRecordNumbers(std::vector<uint32_t>& numbers, uint64_t seed);

// Moves the last `fraction` of `numbers` (at least one when the fraction is positive and two are
// there) into `heldOut`.
void holdOut(std::vector<uint32_t>& numbers, double fraction, std::vector<uint32_t>& heldOut);

// The shuffle seed of one epoch (counting from 1) of a run seeded with `seed`.
uint64_t epochSeed(uint64_t seed, int epoch);
