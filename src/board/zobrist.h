// Zobrist keys, drawn once at start-up from a fixed seed.
#pragma once

#include <cstdint>

extern uint64_t ZobristKeys[32][64];
extern uint64_t ZobristEnpassKeys[8];
extern uint64_t ZobristCastleKeys[64];
extern uint64_t ZobristTurnKey;

void initZobrist();
