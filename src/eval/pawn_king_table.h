// The per-thread cache of pawn-structure and king-shelter scores, keyed by the pawn-king key.
#pragma once

#include <cstdint>

#include "board/score.h"

struct PawnKingEntry {
    uint64_t key;
    uint64_t passerSet;
    PackedScore score;
};

constexpr int PAWN_KING_TABLE_SIZE = 65536;

struct PawnKingTable {
    PawnKingEntry entries[PAWN_KING_TABLE_SIZE];
};

inline PawnKingEntry& pawnKingSlot(PawnKingTable& table, uint64_t pawnKingKey) {
    return table.entries[pawnKingKey >> 48];
}
