// The transposition table shared by all search threads without a lock.
#pragma once

#include <cstdint>

#include "moves/move.h"

enum { BOUND_NONE = 0, BOUND_LOWER = 1, BOUND_UPPER = 2, BOUND_EXACT = 3 };

// depth 0 for depth-0 results, 127 for tablebase results; generationBound holds the bound in bits
// 0-1 and the generation of the last write or find in bits 2-7; key16 is the top of the key.
struct TTEntry {
    int8_t depth;
    uint8_t generationBound;
    int16_t eval;
    int16_t value;
    uint16_t move;
    uint16_t key16;
};

// Three entries and two bytes whose bits 0-2 tell, for each slot, that its position was in a
// principal variation when it was written: one bucket is one aligned 32-byte read.
struct alignas(32) TTBucket {
    TTEntry slots[3];
    uint16_t wasPv;
};

static_assert(sizeof(TTEntry) == 10, "entries are packed in 10 bytes");
static_assert(sizeof(TTBucket) == 32, "buckets are 32 bytes");

struct TranspositionTable {
    TTBucket* buckets;
    uint64_t hashMask;   // buckets - 1, a power of two minus one
    uint8_t generation;  // a multiple of 4
    void* allocation;    // the block that holds the aligned buckets
};

extern TranspositionTable Table;

// What a probe hit hands to the search; value is still relative to the node.
struct TTProbe {
    int depth;
    int bound;
    int value;
    int eval;
    Move move;
    bool wasPv;
};

// Replaces the table by a zeroed one of `megabytes` (sized down to a power-of-two number of
// buckets, at least 32768). Returns false, keeping the previous table, when it cannot be allocated.
bool initTT(uint64_t megabytes);
// The bucket-count exponent for a table of `megabytes`: at least 15 buckets' worth of 2^k.
int bucketExponentForMegabytes(uint64_t megabytes);
// The size of the table in megabytes: initTT of it makes a table of the same size again.
uint64_t megabytesOfTT();
// Zeroes every bucket.
void clearTT();
// Advances the generation at the start of each search.
void updateTT();
// Permille of sampled entries written in the current generation, for "hashfull".
int hashfullTT();

// `value` must already be relative to the node (valueToTT).
void storeTTEntry(uint64_t key, Move move, int value, int eval, int depth, int bound, bool wasPv = false);
// True on a hit, with the slot's fields in `out`; a hit refreshes the slot's age.
bool probeTTEntry(uint64_t key, TTProbe& out);
// Starts loading the bucket of `key` into the cache, so that its probe a moment later need not
// wait for memory. Changes nothing the search computes.
inline void prefetchTTEntry(uint64_t key) { __builtin_prefetch(&Table.buckets[key & Table.hashMask]); }

// Mate scores are stored as distances from the node and handed back as distances from the root.
int valueToTT(int value, int height);
int valueFromTT(int value, int height);
