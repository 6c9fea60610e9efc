/*
 * Fills the lookup tables behind the attack functions, and two tables indexed by pairs of squares.
 * Step pieces get one set per square from stepAttacks; bishops and rooks get one set per relevant
 * blocker subset, packed back to back in a shared array and found through sliderIndex.
 * initAttackTables must run before initBitsBetweenMasks, which looks sliders up, while
 * initDistanceBetween needs no other table.
 */
#include "board/attacks.h"

Bitboard PawnAttacks[2][64];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
SliderEntry RookTable[64];
SliderEntry BishopTable[64];
Bitboard RookAttacks[102400];
Bitboard BishopAttacks[5248];
Bitboard BitsBetweenMasks[64][64];
int DistanceBetween[64][64];

namespace {

Bitboard stepAttacks(int sq, const int steps[][2], int count) {
    Bitboard result = 0;
    for (int i = 0; i < count; i++) {
        int r = rankOf(sq) + steps[i][0], f = fileOf(sq) + steps[i][1];
        // Testing rank and file apart keeps steps from wrapping: one up and one right from h1
        // would otherwise give square(1, 8) = 16, which is a3.
        if (onBoard(r, f)) result |= squareBit(square(r, f));
    }
    return result;
}

void initSliderTable(int sq, SliderEntry* table, const uint64_t* magics, const int directions[4][2]) {
    SliderEntry& e = table[sq];
    e.magic = magics[sq];
    e.mask = relevantOccupancyMask(sq, directions);
    e.shift = 64 - popcount(e.mask);
    // Each slice starts where the previous one ends, so squares must be visited from 0 up. A rook
    // on a1 has 12 mask bits and takes 4096 entries.
    if (sq != 63) table[sq + 1].attacks = e.attacks + (1ull << popcount(e.mask));

    Bitboard subset = 0;
    do {
        e.attacks[sliderIndex(e, subset)] = slidingAttacksSlow(sq, subset, directions);
        // Steps through the subsets of the mask and wraps to 0 after the full one: mask 1010 gives
        // 0000, 0010, 1000, 1010.
        subset = (subset - e.mask) & e.mask;
    } while (subset);
}

}  // namespace

void initAttackTables() {
    static const int knightSteps[8][2] = {{-2, -1}, {-2, +1}, {-1, -2}, {-1, +2},
                                          {+1, -2}, {+1, +2}, {+2, -1}, {+2, +1}};
    static const int kingSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, +1}, {0, -1},
                                        {0, +1},  {+1, -1}, {+1, 0}, {+1, +1}};
    static const int whitePawnSteps[2][2] = {{+1, -1}, {+1, +1}};
    static const int blackPawnSteps[2][2] = {{-1, -1}, {-1, +1}};

    for (int sq = 0; sq < 64; sq++) {
        PawnAttacks[WHITE][sq] = stepAttacks(sq, whitePawnSteps, 2);
        PawnAttacks[BLACK][sq] = stepAttacks(sq, blackPawnSteps, 2);
    }
    for (int sq = 0; sq < 64; sq++) {
        KnightAttacks[sq] = stepAttacks(sq, knightSteps, 8);
        KingAttacks[sq] = stepAttacks(sq, kingSteps, 8);
    }
    RookTable[0].attacks = RookAttacks;
    BishopTable[0].attacks = BishopAttacks;
    for (int sq = 0; sq < 64; sq++) {
        initSliderTable(sq, BishopTable, BishopMagics, BishopDirections);
        initSliderTable(sq, RookTable, RookMagics, RookDirections);
    }
}

void initDistanceBetween() {
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            int df = fileOf(a) - fileOf(b), dr = rankOf(a) - rankOf(b);
            df = df < 0 ? -df : df;
            dr = dr < 0 ? -dr : dr;
            DistanceBetween[a][b] = df > dr ? df : dr;
        }
}

void initBitsBetweenMasks() {
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            Bitboard bBit = squareBit(b), aBit = squareBit(a);
            // Each lookup stops at the other square, so the two sets share just the squares
            // strictly between: b2 and c3 for a1 and d4.
            if (bishopAttacks(a, 0) & bBit)
                BitsBetweenMasks[a][b] = bishopAttacks(a, bBit) & bishopAttacks(b, aBit);
            else if (rookAttacks(a, 0) & bBit)
                BitsBetweenMasks[a][b] = rookAttacks(a, bBit) & rookAttacks(b, aBit);
            else
                BitsBetweenMasks[a][b] = 0;
        }
}
