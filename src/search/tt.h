// The transposition table shared by all search threads without a lock.
#pragma once

#include <cstdint>

// Replaces the table by a zeroed one of `megabytes` (sized down to a power-of-two number of
// buckets, at least 32768). Returns false, keeping the previous table, when it cannot be allocated.
bool initTT(uint64_t megabytes);
// Zeroes every bucket.
void clearTT();
// Advances the generation at the start of each search.
void updateTT();
// Permille of sampled entries written in the current generation, for "hashfull".
int hashfullTT();
