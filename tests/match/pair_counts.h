// Pentanomial tables written as a list of the pairs scoring 0, 0.5, 1, 1.5 and 2 points.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "pairs.h"

inline PentanomialCounts countsOf(std::initializer_list<int64_t> pairs) {
    PentanomialCounts counts;
    int i = 0;
    for (int64_t count : pairs) counts.pairs[i++] = count;
    return counts;
}
