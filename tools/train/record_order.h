// The order records are trained in: a seeded shuffle, a held-out validation share, and a new
// shuffle every epoch that a resumed run can replay.
#pragma once

#include <cstdint>
#include <vector>

// 0 .. count - 1.
std::vector<uint32_t> allRecordNumbers(uint64_t count);

// Fisher-Yates with the seeded xorshift generator: the same seed, the same order.
void shuffleRecordNumbers(std::vector<uint32_t>& numbers, uint64_t seed);

// Splits records 0 .. count - 1 into `training` and `heldOut` (about `fraction` of them, in
// ascending order). Positions of one game lie side by side in the generator's files and are
// alike, so whole runs of neighbours (up to 1024, at least 64 runs) are held out together, chosen
// by the seeded shuffle: a held-out position rarely has a twin in training. With a positive
// fraction at least one run is held out and one kept.
void splitHeldOut(uint64_t count, double fraction, uint64_t seed, std::vector<uint32_t>& training,
                  std::vector<uint32_t>& heldOut);

// The shuffle seed of one epoch (counting from 1) of a run seeded with `seed`.
uint64_t epochSeed(uint64_t seed, int epoch);
