// Moves in 16 bits: from, to, kind and promotion piece.
#pragma once

#include <cstdint>

using Move = uint16_t;

constexpr Move MOVE_NONE = 0;
constexpr Move MOVE_NULL = 11;
constexpr int MAX_MOVES = 256;

constexpr int MOVE_NORMAL = 0x0000;
constexpr int MOVE_CASTLE = 0x1000;
constexpr int MOVE_ENPASSANT = 0x2000;
constexpr int MOVE_PROMOTION = 0x3000;

constexpr int fromSquare(Move m) { return m & 63; }
constexpr int toSquare(Move m) { return (m >> 6) & 63; }
constexpr int kindOf(Move m) { return m & 0x3000; }
constexpr int promotedType(Move m) { return (m >> 14) + 1; }

constexpr Move makeMove(int from, int to, int kind = MOVE_NORMAL) {
    return static_cast<Move>(from | (to << 6) | kind);
}

constexpr Move makePromotion(int from, int to, int type) {
    return static_cast<Move>(from | (to << 6) | MOVE_PROMOTION | ((type - 1) << 14));
}

// Writes 4 or 5 characters and a terminating zero (buffer of at least 6 bytes).
void moveToString(Move move, char* buffer, int chess960);
