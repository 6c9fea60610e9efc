// A small seeded generator for reproducible random games and inputs in tests.
#pragma once

#include <cstdint>
#include <string>

#include "board/xorshift.h"

struct TestRandom : XorShiftRandom {
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    char pick(const std::string& from) { return from[below(static_cast<int>(from.size()))]; }
};
