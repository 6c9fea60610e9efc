// Packed midgame/endgame score pairs.
#pragma once

#include <cstdint>

using PackedScore = int32_t;

constexpr PackedScore packScore(int mg, int eg) {
    return static_cast<PackedScore>(static_cast<uint32_t>(eg) * 65536u + static_cast<uint32_t>(mg));
}

constexpr int midgameOf(PackedScore s) { return static_cast<int16_t>(static_cast<uint16_t>(s)); }

// A negative midgame half borrows from the upper half: packScore(-5, 10) is 655355, which shifts
// to 9, and adding 32768 first restores 10.
constexpr int endgameOf(PackedScore s) {
    return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(s) + 32768u) >> 16));
}
