/*
 * Fills a table from the logarithms of its indexes; row and column 0 stay zero, as log(0) has no
 * finite value.
 */
#include <cmath>

#include "search/search.h"

int LMRTable[64][64];

void initLMRTable() {
    for (int depth = 1; depth < 64; depth++)
        for (int played = 1; played < 64; played++)
            LMRTable[depth][played] = static_cast<int>(0.75 + std::log(depth) * std::log(played) / 2.25);
}
