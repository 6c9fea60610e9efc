// The 64-bit xorshift-multiply generator behind the Zobrist keys (and the tools' and tests' seeded
// random numbers), and the bit mixer that turns seeds and keys into well-spread 64-bit values.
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

// One step of splitmix64: a well-spread 64-bit value of x (x + 1 gives an unrelated one).
inline uint64_t mixBits(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
