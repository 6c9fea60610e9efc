// The ranges the numeric options advertise; values outside them are brought inside before use.
#pragma once

#include "search/strength_limit.h"

struct OptionRange {
    int min;
    int max;
};

constexpr OptionRange HASH_RANGE{1, 65536};
constexpr OptionRange THREADS_RANGE{1, 2048};
constexpr OptionRange MULTIPV_RANGE{1, 256};
constexpr OptionRange MOVE_OVERHEAD_RANGE{0, 10000};
constexpr OptionRange PROBE_DEPTH_RANGE{0, 127};
constexpr OptionRange PROBE_LIMIT_RANGE{0, 7};
constexpr OptionRange ELO_RANGE{STRENGTH_ELO_MIN, STRENGTH_ELO_MAX};

// The table the engine starts with and the uci reply advertises.
constexpr int DEFAULT_HASH_MB = 16;

// The evaluation the engine starts with and the uci reply advertises: true for the network.
constexpr bool DEFAULT_USE_NNUE = true;

constexpr int clampToRange(int value, OptionRange range) {
    return value < range.min ? range.min : value > range.max ? range.max : value;
}
