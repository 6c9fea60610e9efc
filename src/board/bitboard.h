// Bitboards, squares and the bit operations everything else is written in.
#pragma once

#include <cstdint>

#if defined(MORVANE_PEXT)
#include <immintrin.h>
#endif

using Bitboard = uint64_t;

enum { WHITE = 0, BLACK = 1 };

constexpr Bitboard Files[8] = {
    0x0101010101010101ull,      0x0101010101010101ull << 1, 0x0101010101010101ull << 2,
    0x0101010101010101ull << 3, 0x0101010101010101ull << 4, 0x0101010101010101ull << 5,
    0x0101010101010101ull << 6, 0x0101010101010101ull << 7,
};

constexpr Bitboard Ranks[8] = {
    0xFFull,       0xFFull << 8,  0xFFull << 16, 0xFFull << 24,
    0xFFull << 32, 0xFFull << 40, 0xFFull << 48, 0xFFull << 56,
};

constexpr int fileOf(int sq) { return sq & 7; }
constexpr int rankOf(int sq) { return sq >> 3; }
// Squares run from a1 = 0 to h8 = 63, so e4 is 8 * 3 + 4 = 28.
constexpr int square(int rank, int file) { return 8 * rank + file; }
constexpr Bitboard squareBit(int sq) { return 1ull << sq; }

inline int popcount(Bitboard b) {
#if defined(MORVANE_POPCNT) || defined(MORVANE_PEXT)
    return __builtin_popcountll(b);
#else
    // Portable count: the generic build assumes no population-count instruction.
    b = b - ((b >> 1) & 0x5555555555555555ull);
    // Each 2-bit field now holds its own count; these steps add neighbours into 4-bit and then
    // 8-bit fields.
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    // The multiplication sums all eight byte counts into the top byte, where the largest total,
    // 64, still fits.
    return static_cast<int>((b * 0x0101010101010101ull) >> 56);
#endif
}

// The builtins behind lsb and msb are undefined for 0, so callers, popLsb's included, must pass a
// non-empty set.
inline int lsb(Bitboard b) { return __builtin_ctzll(b); }
inline int msb(Bitboard b) { return 63 ^ __builtin_clzll(b); }

inline int popLsb(Bitboard& b) {
    int sq = lsb(b);
    // Subtracting 1 clears the lowest set bit and sets the zeros below it, so the AND removes just
    // that bit: 1100 becomes 1000.
    b &= b - 1;
    return sq;
}

inline bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }
inline bool onlyOne(Bitboard b) { return b != 0 && !moreThanOne(b); }
inline bool testBit(Bitboard b, int sq) { return (b >> sq) & 1; }
inline Bitboard setBit(Bitboard b, int sq) { return b | squareBit(sq); }
inline Bitboard clearBit(Bitboard b, int sq) { return b & ~squareBit(sq); }
