// Bit operations, the constant square tables and the attack tables of every piece kind.
#include <gtest/gtest.h>

#include <vector>

#include "board/attacks.h"
#include "support/test_random.h"

namespace {

// Checks the board's bit helpers, square tables and attack tables against hand-written sets, a
// compiler builtin and slow ray walks. Squares are numbered eight times the rank plus the file,
// both from 0, so E5 is 4 * 8 + 4 = 36, and the expected sets rest on that numbering. The slider
// tests go from a few spot positions through the layout of the shared arrays to checkSlider, which
// walks the subsets of each mask.
constexpr int A1 = 0, B1 = 1, H1 = 7, A2 = 8, B3 = 17, C2 = 10, A4 = 24, D4 = 27, E4 = 28, E5 = 36;
constexpr int A8 = 56, F6 = 45, G6 = 46, G7 = 54, H7 = 55, E8 = 60, G8 = 62, H8 = 63;

Bitboard bits(std::initializer_list<int> squares) {
    Bitboard b = 0;
    for (int sq : squares) b |= squareBit(sq);
    return b;
}

TEST(BitOperations, CountAndScan) {
    struct Case {
        Bitboard b;
        int count, low, high;
    };
    const Case cases[] = {
        {1ull, 1, 0, 0},
        {~0ull, 64, 0, 63},
        {0x8000000000000000ull, 1, 63, 63},
        {0x0000001000010100ull, 3, 8, 36},
        {0xFF000000000000FFull, 16, 0, 63},
    };
    EXPECT_EQ(popcount(0), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(popcount(c.b), c.count) << std::hex << c.b;
        EXPECT_EQ(lsb(c.b), c.low) << std::hex << c.b;
        EXPECT_EQ(msb(c.b), c.high) << std::hex << c.b;
        EXPECT_EQ(onlyOne(c.b), c.count == 1);
        EXPECT_EQ(moreThanOne(c.b), c.count > 1);
        Bitboard rest = c.b;
        EXPECT_EQ(popLsb(rest), c.low);
        EXPECT_EQ(rest, c.b & (c.b - 1));
    }
    EXPECT_FALSE(onlyOne(0));
    EXPECT_FALSE(moreThanOne(0));
    TestRandom random{99};
    for (int i = 0; i < 1000; i++) {
        Bitboard b = random.next();
        EXPECT_EQ(popcount(b), __builtin_popcountll(b));
    }
}

TEST(SquareTables, FilesRanksAndSquareHelpers) {
    EXPECT_EQ(Files[0] | Files[7], 0x8181818181818181ull);
    EXPECT_EQ(Ranks[0] | Ranks[7], 0xFF000000000000FFull);
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_TRUE(testBit(Files[fileOf(sq)], sq));
        EXPECT_TRUE(testBit(Ranks[rankOf(sq)], sq));
        // Rank comes first and file second: B3 is square(2, 1) = 17, while swapped arguments would
        // give 10.
        EXPECT_EQ(square(rankOf(sq), fileOf(sq)), sq);
        EXPECT_EQ(setBit(0, sq), squareBit(sq));
        EXPECT_EQ(clearBit(~0ull, sq), ~squareBit(sq));
    }
}

TEST(SquareTables, BitsBetweenAndDistance) {
    struct Case {
        int a, b;
        Bitboard between;
        int distance;
    };
    // Distance is the larger of the rank and file differences, so A1 to B3 is 2; those two share
    // no line, so nothing lies between them.
    const Case cases[] = {
        {A1, H8, bits({9, 18, 27, 36, 45, 54}), 7},
        {A1, A8, bits({8, 16, 24, 32, 40, 48}), 7},
        {A1, B3, 0, 2},
        {E4, E4, 0, 0},
        {E4, E5, 0, 1},
        {A1, H1, bits({1, 2, 3, 4, 5, 6}), 7},
        {H1, A8, bits({14, 21, 28, 35, 42, 49}), 7},
        {C2, G6, bits({19, 28, 37}), 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitsBetweenMasks[c.a][c.b], c.between) << c.a << " " << c.b;
        EXPECT_EQ(BitsBetweenMasks[c.b][c.a], c.between) << c.b << " " << c.a;
        EXPECT_EQ(DistanceBetween[c.a][c.b], c.distance);
    }
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            EXPECT_EQ(BitsBetweenMasks[a][b], BitsBetweenMasks[b][a]);
            EXPECT_FALSE(BitsBetweenMasks[a][b] & (squareBit(a) | squareBit(b)));
        }
}

TEST(AttackTables, StepperTables) {
    EXPECT_EQ(KnightAttacks[A1], bits({B3, C2}));
    EXPECT_EQ(KingAttacks[H8], bits({G7, H7, G8}));
    EXPECT_EQ(PawnAttacks[WHITE][A2], bits({B3}));
    EXPECT_EQ(PawnAttacks[BLACK][H7], bits({G6}));
    // A pawn on its last rank has nothing ahead to attack; E4 - 24 is 4, the square E1.
    EXPECT_EQ(PawnAttacks[WHITE][E8], 0u);
    EXPECT_EQ(PawnAttacks[BLACK][E4 - 24], 0u);
    EXPECT_EQ(popcount(KnightAttacks[D4]), 8);
    EXPECT_EQ(popcount(KingAttacks[E4]), 8);
    // Nothing wraps across the board's edges.
    for (int sq = 0; sq < 64; sq++) {
        for (Bitboard t = KnightAttacks[sq] | KingAttacks[sq] | PawnAttacks[WHITE][sq] | PawnAttacks[BLACK][sq]; t;) {
            int to = popLsb(t);
            int df = fileOf(to) - fileOf(sq);
            // A true step changes the file by at most 2, so the product is at most 4; one wrapped
            // round an edge changes it by 6 or 7, giving 36 or 49.
            EXPECT_LE(df * df, 4) << sq << "->" << to;
        }
    }
}

TEST(AttackTables, SliderLookups) {
    EXPECT_EQ(rookAttacks(A1, 0), (Files[0] | Ranks[0]) & ~squareBit(A1));
    // The first blocker belongs to the attack set and ends the ray: with A4 occupied the rook
    // reaches 8, 16 and 24 on the file.
    EXPECT_EQ(rookAttacks(A1, squareBit(A4)), bits({8, 16, A4}) | (Ranks[0] & ~squareBit(A1)));
    Bitboard diag = bishopAttacks(D4, squareBit(F6));
    EXPECT_TRUE(testBit(diag, E5));
    EXPECT_TRUE(testBit(diag, F6));
    EXPECT_FALSE(testBit(diag, G7));
    EXPECT_EQ(popcount(queenAttacks(E4, 0)), 27);
    EXPECT_EQ(queenAttacks(E4, squareBit(E5)), bishopAttacks(E4, squareBit(E5)) | rookAttacks(E4, squareBit(E5)));
}

TEST(AttackTables, LayoutOfTheSliderArrays) {
    EXPECT_EQ(RookTable[0].attacks, RookAttacks);
    EXPECT_EQ(BishopTable[0].attacks, BishopAttacks);
    // A square's slice holds 2 to the power of its mask's bit count: A1's 12 bits give 4096, and
    // the rook total is 4 * 4096 + 24 * 2048 + 36 * 1024 = 102400.
    EXPECT_EQ(RookTable[1].attacks, RookAttacks + 4096);
    EXPECT_EQ(RookTable[63].attacks + (1 << popcount(RookTable[63].mask)), RookAttacks + 102400);
    EXPECT_EQ(BishopTable[63].attacks + (1 << popcount(BishopTable[63].mask)), BishopAttacks + 5248);
    // Masks leave out the last square of a ray, since a piece there cannot shorten it: A1 keeps A2
    // to A7 and B1 to G1, 6 + 6 = 12.
    EXPECT_EQ(popcount(RookTable[A1].mask), 12);
    EXPECT_EQ(popcount(RookTable[B1].mask), 11);
    EXPECT_EQ(popcount(RookTable[D4].mask), 10);
    EXPECT_EQ(popcount(BishopTable[D4].mask), 9);
    EXPECT_EQ(popcount(BishopTable[A1].mask), 6);
    EXPECT_EQ(RookMagics[0], 0xA180022080400230ull);
    EXPECT_EQ(RookMagics[3], 0x0080080280841000ull);
    EXPECT_EQ(BishopMagics[0], 0xFFEDF9FD7CFCFFFFull);
    EXPECT_EQ(BishopMagics[3], 0x2CA804A100200020ull);
}

// For every square and every subset of its mask: the magic multiplication never sends two subsets
// with different attack sets to one index, and the lookup of this build (magic or bit extract)
// returns the walked attack set, whatever stands outside the mask.
void checkSlider(const SliderEntry* table, const uint64_t* magics, const int directions[4][2], const char* name) {
    TestRandom random{12345};
    for (int sq = 0; sq < 64; sq++) {
        const SliderEntry& e = table[sq];
        ASSERT_EQ(e.mask, relevantOccupancyMask(sq, directions)) << name << sq;
        ASSERT_EQ(e.magic, magics[sq]) << name << sq;
        ASSERT_EQ(e.shift, 64u - popcount(e.mask)) << name << sq;
        // All ones marks an unused slot; no real attack set equals it, as a slider never attacks
        // its own square.
        std::vector<Bitboard> byIndex(size_t(1) << popcount(e.mask), ~0ull);
        Bitboard subset = 0;
        do {
            Bitboard expected = slidingAttacksSlow(sq, subset, directions);
            uint64_t index = (subset * e.magic) >> e.shift;
            ASSERT_LT(index, byIndex.size());
            // Two subsets may share an index if their attacks agree, so the first fills the slot
            // and later ones are compared with it.
            if (byIndex[index] == ~0ull) byIndex[index] = expected;
            ASSERT_EQ(byIndex[index], expected) << name << " magic of square " << sq << " collides";
            Bitboard occupied = subset | (random.next() & ~e.mask & ~squareBit(sq));
            Bitboard looked = e.attacks[sliderIndex(e, occupied)];
            ASSERT_EQ(looked, slidingAttacksSlow(sq, occupied, directions)) << name << sq;
            // Steps to the next subset of the mask, returning to 0 after the last: mask 101 in
            // binary gives 001, 100, 101, then 0. Testing at the loop's end lets the empty subset
            // be checked too.
            subset = (subset - e.mask) & e.mask;
        } while (subset);
    }
}

TEST(AttackTables, MagicPropertyForEverySquareAndSubset) {
    // A failed ASSERT returns only from checkSlider, so the bishop pass still runs after a rook
    // failure.
    checkSlider(RookTable, RookMagics, RookDirections, "rook ");
    checkSlider(BishopTable, BishopMagics, BishopDirections, "bishop ");
}

}  // namespace
