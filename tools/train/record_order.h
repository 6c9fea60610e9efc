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

// Records that do not fit in memory cannot be read in one random order: nearly every record would
// fault in a page of its own from disk. Such data is read in windows instead: the record numbers
// are cut into chunks of neighbours, the chunks are shuffled, and the records of each run of
// `windowChunks` chunks in that order are shuffled among themselves. An epoch then reads every
// chunk once, a window at a time, and a batch still draws on thousands of chunks.
struct RecordWindows {
    uint64_t chunkRecords = 0;  // 0: no windows, one shuffle of the whole (the data fits)
    uint64_t windowChunks = 0;
};

// The windows for record numbers below `records` with `memoryBytes` of memory (0: unknown, no
// windows): none while the records and their numbers take at most three quarters of it, else
// windows of a quarter of it.
RecordWindows planRecordWindows(uint64_t records, uint64_t memoryBytes);

// One epoch's new order of `numbers` (record numbers below `records`), from their current order
// and `seed`: shuffleRecordNumbers without windows, else the windowed order.
void shuffleEpochOrder(std::vector<uint32_t>& numbers, uint64_t records, const RecordWindows& windows, uint64_t seed);
