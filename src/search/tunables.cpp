// The table of the search's tunable values and the sets filled from it.
#include "search/tunables.h"

#include <algorithm>
#include <cmath>

// Both columns hold the values the search was written with until a tuning run for the network
// ships its own. The rows from IirDepth on belong to rules only the network's search has: the
// hand-written search never reads them, and their hand-written column just repeats the net's.
const Tunable Tunables[TUNABLE_COUNT] = {
    // name                          hand-written  net    min     max    step
    {"AspirationWidth",                    14,     14,      5,     50,     3},
    {"RazorMargin",                       325,    325,    100,    700,    30},
    {"StaticBetaMargin",                   85,     85,     30,    200,     8},
    {"NullMoveBaseReduction",               4,      4,      2,      7,     1},
    {"NullMoveDepthDivisor",                6,      6,      3,     12,     1},
    {"NullMoveEvalDivisor",               200,    200,     80,    400,    20},
    {"ProbCutMargin",                     100,    100,     30,    300,    12},
    {"ProbCutReduction",                    4,      4,      2,      5,     1},
    {"FutilityMargin",                     90,     90,     30,    200,     8},
    {"FutilityMarginBase",                255,    255,     50,    500,    20},
    {"FutilityHistoryLimit",            12000,  12000,      0,  30000,  1000},
    {"FutilityHistoryLimitImproving",    6000,   6000,  -6000,  20000,  1000},
    {"CounterMoveHistoryLimit",             0,      0,  -6000,   3000,   300},
    {"CounterMoveHistoryLimitImproving", -1000,  -1000,  -8000,   3000,   300},
    {"FollowUpHistoryLimit",            -2000,  -2000,  -8000,   2000,   300},
    {"FollowUpHistoryLimitImproving",   -4000,  -4000, -10000,   2000,   300},
    {"SeeQuietMargin",                     80,     80,     20,    200,     8},
    {"SeeNoisyMargin",                     18,     18,      5,     50,     2},
    {"LmrBase",                            75,     75,      0,    200,     8},
    {"LmrDivisor",                        225,    225,    120,    400,    12},
    {"LmrHistoryDivisor",                5000,   5000,   1500,  15000,   400},
    {"HistoryExtensionLimit",           10000,  10000,   3000,  16000,   500},
    {"SingularMargin",                    100,    100,     25,    400,    15},
    {"QsearchDeltaMargin",                100,    100,     20,    300,    12},
    {"IirDepth",                            4,      4,      2,     10,     1},
    {"SingularDepth",                       6,      6,      4,     12,     1},
    {"SingularTableDepthSlack",             3,      3,      0,      6,     1},
    {"DoubleExtensionMargin",              20,     20,      0,    100,     5},
    {"TripleExtensionMargin",              90,     90,     20,    250,    12},
    {"CaptureOrderHistoryDivisor",         16,     16,      4,     64,     3},
    {"SeeNoisyHistoryDivisor",             32,     32,      8,    128,     6},
    {"SeeNoisyHistoryLimit",              100,    100,      0,    300,    15},
    {"LmrNoisyHistoryDivisor",           5000,   5000,   1500,  15000,   700},
    {"CorrectionPawnWeight",                8,      8,      0,     32,     2},
    {"CorrectionPieceWeight",               5,      5,      0,     32,     2},
    {"CorrectionContinuationWeight",        6,      6,      0,     32,     2},
    {"CorrectionLimit",                   128,    128,     32,    512,    24},
    {"CorrectionRateLimit",               128,    128,     32,    512,    24},
};

namespace {

// LmrBase and LmrDivisor are hundredths: 0.75 + ln(depth) ln(move number) / 2.25 at 75 and 225.
void buildLMRTable(SearchValues& values) {
    // At the defaults, depth 10 and move 20 give 0.75 + 2.303 * 2.996 / 2.25 = 3.82, which the
    // cast cuts to a reduction of 3.
    const double base = values.value[LMR_BASE] / 100.0;
    // Never zero for a set filled here, because the range of LmrDivisor starts at 120.
    const double divisor = values.value[LMR_DIVISOR] / 100.0;
    // Depth 0 and move 0 are kept out of the formula, since the logarithm of 0 is minus infinity
    // and has no int value. At depth 1 the logarithm is 0, so the whole row is the base alone, 0
    // after the cut at the default of 75.
    for (int depth = 0; depth < 64; depth++)
        for (int played = 0; played < 64; played++)
            values.lmrTable[depth][played] =
                depth && played ? static_cast<int>(base + std::log(depth) * std::log(played) / divisor) : 0;
}

}  // namespace

// The set is returned by value, so changing it later leaves the Tunables defaults as they are. The
// defaults are copied without clamping; each one in the table lies inside its own range.
SearchValues defaultSearchValues(bool net) {
    SearchValues values;
    // Rows and TunableId are matched by position alone, so a new value needs its row at the same
    // place in both. A row too few still compiles and leaves the last one zeroed, with a null
    // name.
    for (int id = 0; id < TUNABLE_COUNT; id++) values.value[id] = net ? Tunables[id].net : Tunables[id].handWritten;
    // Must follow the loop, because it reads LMR_BASE and LMR_DIVISOR from the set.
    buildLMRTable(values);
    return values;
}

// The id is used as an index unchecked and must be at least 0 and below TUNABLE_COUNT. The set is
// changed in place, so no thread may be searching with it meanwhile.
void setSearchValue(SearchValues& values, int id, int value) {
    // Out-of-range values are moved to the nearer end without notice: 1000 for RazorMargin becomes
    // 700, and 50 becomes 100.
    values.value[id] = std::clamp(value, Tunables[id].min, Tunables[id].max);
    // Rebuilt whichever value changed, though only LmrBase and LmrDivisor alter the result.
    buildLMRTable(values);
}
