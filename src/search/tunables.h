// The search's tunable values: one table of their names, the value each evaluator's set starts
// with, their range and tuning step; the set of one evaluator, with the tables built from it.
#pragma once

// The tunable values by index. A pair of values for a rule that depends on whether the static
// evaluation is improving comes as two neighbours, not improving first, read as [id + improving].
enum TunableId {
    ASPIRATION_WIDTH,
    RAZOR_MARGIN,
    STATIC_BETA_MARGIN,
    NULL_MOVE_BASE_REDUCTION,
    NULL_MOVE_DEPTH_DIVISOR,
    NULL_MOVE_EVAL_DIVISOR,
    PROBCUT_MARGIN,
    PROBCUT_REDUCTION,
    FUTILITY_MARGIN,
    FUTILITY_MARGIN_BASE,
    FUTILITY_HISTORY_LIMIT,
    FUTILITY_HISTORY_LIMIT_IMPROVING,
    COUNTER_MOVE_HISTORY_LIMIT,
    COUNTER_MOVE_HISTORY_LIMIT_IMPROVING,
    FOLLOW_UP_HISTORY_LIMIT,
    FOLLOW_UP_HISTORY_LIMIT_IMPROVING,
    SEE_QUIET_MARGIN,
    SEE_NOISY_MARGIN,
    LMR_BASE,
    LMR_DIVISOR,
    LMR_HISTORY_DIVISOR,
    HISTORY_EXTENSION_LIMIT,
    SINGULAR_MARGIN,
    QSEARCH_DELTA_MARGIN,
    // Read by the net's rules alone.
    IIR_DEPTH,
    SINGULAR_DEPTH,
    SINGULAR_TABLE_DEPTH_SLACK,
    DOUBLE_EXTENSION_MARGIN,
    TRIPLE_EXTENSION_MARGIN,
    CAPTURE_ORDER_HISTORY_DIVISOR,
    SEE_NOISY_HISTORY_DIVISOR,
    SEE_NOISY_HISTORY_LIMIT,
    LMR_NOISY_HISTORY_DIVISOR,
    CORRECTION_PAWN_WEIGHT,
    CORRECTION_PIECE_WEIGHT,
    CORRECTION_CONTINUATION_WEIGHT,
    CORRECTION_LIMIT,
    CORRECTION_RATE_LIMIT,
    TUNABLE_COUNT
};

// One tunable value; fractional values are fixed-point integers in hundredths.
struct Tunable {
    const char* name;
    int handWritten;  // the hand-written evaluation's value
    int net;          // the network's value
    int min, max;     // the range a tuning run keeps to
    int step;         // the perturbation a tuning run ends with
};

extern const Tunable Tunables[TUNABLE_COUNT];

// One evaluator's values, and the late-move reduction table built from them.
struct SearchValues {
    int value[TUNABLE_COUNT];
    // Reductions by depth and move number, both clamped to 63; row and column 0 are 0.
    int lmrTable[64][64];
};

// The set an evaluator starts with (the network's when `net`), with its tables.
SearchValues defaultSearchValues(bool net);

// Sets one value of a set, brought inside its range, and rebuilds the tables built from it.
void setSearchValue(SearchValues& values, int id, int value);
