// Attack tables of every piece kind, and the square-pair tables built from them.
#pragma once

#include "board/bitboard.h"

struct SliderEntry {
    uint64_t magic;
    Bitboard mask;
    uint64_t shift;
    Bitboard* attacks;
};

extern Bitboard PawnAttacks[2][64];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern const uint64_t RookMagics[64];
extern const uint64_t BishopMagics[64];
extern SliderEntry RookTable[64];
extern SliderEntry BishopTable[64];
extern Bitboard RookAttacks[102400];
extern Bitboard BishopAttacks[5248];
extern Bitboard BitsBetweenMasks[64][64];
extern int DistanceBetween[64][64];

// Pawn, knight and king tables, then the bishop and rook tables square by square.
void initAttackTables();
void initDistanceBetween();
void initBitsBetweenMasks();

inline uint64_t sliderIndex(const SliderEntry& e, Bitboard occupied) {
#if defined(MORVANE_PEXT)
    return _pext_u64(occupied, e.mask);
#else
    return ((occupied & e.mask) * e.magic) >> e.shift;
#endif
}

inline Bitboard pawnAttacks(int colour, int sq) { return PawnAttacks[colour][sq]; }
inline Bitboard knightAttacks(int sq) { return KnightAttacks[sq]; }
inline Bitboard kingAttacks(int sq) { return KingAttacks[sq]; }

inline Bitboard bishopAttacks(int sq, Bitboard occupied) {
    const SliderEntry& e = BishopTable[sq];
    return e.attacks[sliderIndex(e, occupied)];
}

inline Bitboard rookAttacks(int sq, Bitboard occupied) {
    const SliderEntry& e = RookTable[sq];
    return e.attacks[sliderIndex(e, occupied)];
}

inline Bitboard queenAttacks(int sq, Bitboard occupied) {
    return bishopAttacks(sq, occupied) | rookAttacks(sq, occupied);
}

// Attack set of a slider walking its rays over `blockers`, and its relevant-occupancy mask (used to
// fill the tables and by the magic-number search, never in the search itself).
Bitboard slidingAttacksSlow(int sq, Bitboard blockers, const int directions[4][2]);
Bitboard relevantOccupancyMask(int sq, const int directions[4][2]);

extern const int BishopDirections[4][2];
extern const int RookDirections[4][2];

inline bool onBoard(int rank, int file) { return rank >= 0 && rank < 8 && file >= 0 && file < 8; }
