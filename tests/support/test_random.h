// A small seeded generator for reproducible random games and inputs in tests.
#pragma once

#include <cstdint>
#include <string>

struct TestRandom {
    uint64_t state;
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    char pick(const std::string& from) { return from[below(static_cast<int>(from.size()))]; }
};
