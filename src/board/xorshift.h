// The 64-bit xorshift-multiply generator behind the Zobrist keys (and the tools' and tests' seeded
// random numbers).
#pragma once

#include <cstdint>

struct XorShiftRandom {
    uint64_t state;
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
};
