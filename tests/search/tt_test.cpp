// The transposition table: sizing, replacement, ageing, mate scores and the fill estimate.
#include <gtest/gtest.h>

#include <algorithm>

#include "search/thread.h"
#include "search/tt.h"

namespace {

// All tests here share the global Table. A table of 1 megabyte has 32768 buckets of three slots,
// so the small bucket numbers used below index it directly.
class TTTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTT(1));
        // Resizing keeps the generation, so it must be reset by hand or the ages would depend on
        // the tests run before.
        Table.generation = 0;
    }
    // Other search tests size the table to 16 megabytes once and then rely on it, so the small
    // table must not outlive this fixture.
    void TearDown() override { initTT(16); }
};

// A key of the given bucket whose top 16 bits are k16.
uint64_t keyOf(uint64_t bucket, uint16_t k16) { return (static_cast<uint64_t>(k16) << 48) | bucket; }

// Writes a slot directly, as a store made `searchesAgo` generations before the current one would.
void placeEntry(uint64_t bucket, int slot, uint16_t k16, int depth, int searchesAgo) {
    TTEntry& entry = Table.buckets[bucket].slots[slot];
    entry = TTEntry{};
    entry.key16 = k16;
    entry.depth = static_cast<int8_t>(depth);
    // Generations move in steps of 4, leaving the low two bits for the bound; the mask keeps the
    // two apart and wraps the subtraction. At generation 40, an entry 63 searches old gets 40 -
    // 252, which wraps to 44.
    entry.generationBound = static_cast<uint8_t>(((Table.generation - 4 * searchesAgo) & 0xFC) | BOUND_EXACT);
}

// Not a pure query: a hit also refreshes the age of the entry, so tests that look at ages must
// read the slot before calling this.
bool present(uint64_t key) {
    TTProbe entry;
    return probeTTEntry(key, entry);
}

}  // namespace

// A megabyte holds 2^20 / 32 = 2^15 buckets. Sizes between powers of two round down: 100 megabytes
// use 64, which is 2^21 buckets. A size of 0 is treated as 1.
TEST(TTSizing, LargestPowerOfTwoWithinTheHashSizeAndAtLeastOneMegabyte) {
    struct Case {
        uint64_t megabytes;
        int exponent;  // buckets = 2^exponent of 32 bytes
    } cases[] = {{0, 15}, {1, 15}, {2, 16}, {3, 16}, {16, 19}, {100, 21}, {65536, 31}, {65537, 31}};
    for (const Case& c : cases) EXPECT_EQ(bucketExponentForMegabytes(c.megabytes), c.exponent) << c.megabytes;
}

TEST_F(TTTest, AllocatesTheSizedTableAndKeepsTheGeneration) {
    Table.generation = 12;
    ASSERT_TRUE(initTT(3));
    EXPECT_EQ(Table.hashMask, 65535u);
    EXPECT_EQ(Table.generation, 12);
    // A bucket of 32 bytes on a 32-byte boundary never straddles two 64-byte cache lines.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Table.buckets) % 32, 0u);
    ASSERT_TRUE(initTT(0));
    EXPECT_EQ(Table.hashMask, 32767u);
}

#if !defined(MORVANE_SANITIZED)
// The instrumented build aborts on an impossible allocation instead of failing it.
TEST_F(TTTest, FailedAllocationKeepsThePreviousTable) {
    // Stored first so that the test can tell whether the contents, and not just the size, survive
    // the refused request for 2^40 megabytes.
    storeTTEntry(keyOf(7, 99), MOVE_NONE, 1, 2, 3, BOUND_EXACT);
    EXPECT_FALSE(initTT(1ull << 40));
    EXPECT_EQ(Table.hashMask, 32767u);
    EXPECT_TRUE(present(keyOf(7, 99)));
}
#endif

TEST_F(TTTest, StoredFieldsComeBack) {
    Move move = makeMove(12, 28);
    storeTTEntry(keyOf(5, 0xABCD), move, -1234, VALUE_NONE, 9, BOUND_LOWER);
    TTProbe entry;
    ASSERT_TRUE(probeTTEntry(keyOf(5, 0xABCD), entry));
    EXPECT_EQ(entry.move, move);
    EXPECT_EQ(entry.value, -1234);
    EXPECT_EQ(entry.eval, VALUE_NONE);
    EXPECT_EQ(entry.depth, 9);
    EXPECT_EQ(entry.bound, BOUND_LOWER);
    // Same bucket with another top 16 bits, then the same top bits in another bucket: both parts
    // of the key must match for a hit.
    EXPECT_FALSE(probeTTEntry(keyOf(5, 0xABCE), entry));
    EXPECT_FALSE(probeTTEntry(keyOf(6, 0xABCD), entry));
}

// Each slot of a bucket keeps its own "was in a principal variation" bit, set and cleared by the
// writes of its own position only.
TEST_F(TTTest, PrincipalVariationBitBelongsToItsSlot) {
    // Three keys of one bucket fill its three slots, so none pushes out another.
    const uint64_t a = keyOf(5, 0x1111), b = keyOf(5, 0x2222), c = keyOf(5, 0x3333);
    storeTTEntry(a, MOVE_NONE, 10, 0, 4, BOUND_EXACT, true);
    storeTTEntry(b, MOVE_NONE, 20, 0, 4, BOUND_LOWER, false);
    storeTTEntry(c, MOVE_NONE, 30, 0, 4, BOUND_UPPER, true);
    TTProbe probe;
    const struct {
        uint64_t key;
        bool wasPv;
    } expected[] = {{a, true}, {b, false}, {c, true}};
    for (const auto& e : expected) {
        ASSERT_TRUE(probeTTEntry(e.key, probe));
        EXPECT_EQ(probe.wasPv, e.wasPv) << std::hex << e.key;
    }
    // An exact result is not refused, so this write is sure to reach the slot and clear its bit.
    storeTTEntry(a, MOVE_NONE, 10, 0, 5, BOUND_EXACT, false);
    ASSERT_TRUE(probeTTEntry(a, probe));
    EXPECT_FALSE(probe.wasPv);
    ASSERT_TRUE(probeTTEntry(c, probe));
    EXPECT_TRUE(probe.wasPv);
}

// Against a stored depth of 10, an inexact result 4 plies shallower is refused and one 3 plies
// shallower is accepted. An exact result overwrites at any depth, even 0.
TEST_F(TTTest, SamePositionRefusesOnlyMuchShallowerInexactResults) {
    struct Case {
        int depth;
        int bound;
        bool overwrites;
    } cases[] = {
        {6, BOUND_UPPER, false}, {6, BOUND_LOWER, false}, {7, BOUND_UPPER, true},
        {7, BOUND_LOWER, true},  {1, BOUND_EXACT, true},  {0, BOUND_EXACT, true},
        {12, BOUND_UPPER, true},
    };
    const uint64_t key = keyOf(100, 0x1234);
    for (const Case& c : cases) {
        clearTT();
        storeTTEntry(key, makeMove(1, 2), 50, 10, 10, BOUND_UPPER);
        storeTTEntry(key, makeMove(3, 4), 70, 20, c.depth, c.bound);
        TTProbe entry;
        ASSERT_TRUE(probeTTEntry(key, entry));
        EXPECT_EQ(entry.depth, c.overwrites ? c.depth : 10) << c.depth << " " << c.bound;
        EXPECT_EQ(entry.value, c.overwrites ? 70 : 50);
        // Even a move-less result replaces the stored move.
        storeTTEntry(key, MOVE_NONE, 0, 0, 20, BOUND_EXACT);
        // The store at depth 20 is exact and deeper than whatever the row left, so it goes through
        // in every row.
        ASSERT_TRUE(probeTTEntry(key, entry));
        EXPECT_EQ(entry.move, MOVE_NONE);
    }
}

// An entry is worth its depth less its age, where the age is the generation difference modulo 256,
// 4 for each search. At 63 searches a depth of 5 is worth 5 - 252 = -247 and goes first; at 64 the
// age wraps to 0 and the entry is worth 5 again.
TEST_F(TTTest, ReplacesTheLeastWorthForeignEntryAndTheLaterOnTies) {
    struct Slot {
        int depth;
        int searchesAgo;
    };
    struct Case {
        Slot slots[3];
        int replaced;
    } cases[] = {
        {{{5, 0}, {3, 0}, {7, 0}}, 1},
        {{{5, 0}, {5, 0}, {5, 0}}, 2},
        {{{2, 0}, {9, 0}, {2, 0}}, 2},
        {{{8, 1}, {5, 0}, {6, 0}}, 0},   // worth 8 - 4 = 4
        {{{8, 1}, {4, 0}, {6, 0}}, 1},   // worth 4 against 4: the later
        {{{5, 64}, {4, 0}, {4, 0}}, 2},  // 64 searches ago the age is 0 again
        {{{5, 63}, {4, 0}, {4, 0}}, 0},  // 63 searches ago the age is 252
    };
    for (const Case& c : cases) {
        clearTT();
        // Has to precede placeEntry, which computes each slot's generation from it.
        Table.generation = 40;
        for (int i = 0; i < 3; i++) placeEntry(9, i, static_cast<uint16_t>(100 + i), c.slots[i].depth, c.slots[i].searchesAgo);
        // Depth 1 is shallower than every entry in the table above, yet the store must succeed:
        // the refusal of shallow results applies only to the same position.
        storeTTEntry(keyOf(9, 200), MOVE_NONE, 0, 0, 1, BOUND_UPPER);
        EXPECT_EQ(Table.buckets[9].slots[c.replaced].key16, 200) << "case expecting slot " << c.replaced;
        for (int i = 0; i < 3; i++) EXPECT_EQ(present(keyOf(9, 100 + i)), i != c.replaced);
    }
}

TEST_F(TTTest, ProbeRefreshesTheAgeOfTheFoundEntry) {
    storeTTEntry(keyOf(3, 77), MOVE_NONE, 0, 0, 4, BOUND_LOWER);
    // An empty bucket takes the first store in its last slot (equal worth: the later slot).
    TTEntry& slot = Table.buckets[3].slots[2];
    updateTT();
    updateTT();
    // Read straight from the slot, since a probe would already have refreshed it. Two searches
    // have passed, but the entry still carries generation 0.
    EXPECT_EQ(slot.generationBound, 0 | BOUND_LOWER);
    EXPECT_TRUE(present(keyOf(3, 77)));
    EXPECT_EQ(slot.generationBound, 8 | BOUND_LOWER);
    EXPECT_EQ(slot.depth, 4);
}

TEST_F(TTTest, GenerationAdvancesByFourAndWraps) {
    // The last generation before the wrap: 252 + 4 = 256 becomes 0. There are thus 64 distinct
    // generations.
    Table.generation = 252;
    updateTT();
    EXPECT_EQ(Table.generation, 0);
    updateTT();
    EXPECT_EQ(Table.generation, 4);
}

// Search values count a mate from the root, stored ones from the node, so storing adds the height
// to a winning mate and subtracts it from a losing one: MATE - 10 at height 5 becomes MATE - 5, or
// 31995. Only values strictly beyond MATE_LIMIT are converted; the limit itself and ordinary
// scores pass unchanged.
TEST(TTMateScores, ConvertBetweenRootAndNodeDistances) {
    struct Case {
        int value, height, stored;
    } cases[] = {
        {MATE - 10, 5, 31995},   {-(MATE - 10), 5, -31995}, {MATE_LIMIT, 9, MATE_LIMIT},
        {-MATE_LIMIT, 9, -MATE_LIMIT}, {MATE_LIMIT + 1, 3, MATE_LIMIT + 4}, {MATE_LIMIT - 20, 20, MATE_LIMIT - 20},
        {0, 40, 0},              {-250, 7, -250},
    };
    for (const Case& c : cases) EXPECT_EQ(valueToTT(c.value, c.height), c.stored) << c.value << " at " << c.height;
    EXPECT_EQ(valueFromTT(31995, 2), 31993);
    EXPECT_EQ(valueFromTT(-31995, 2), -31993);
    EXPECT_EQ(valueFromTT(MATE_LIMIT, 2), MATE_LIMIT);
    // A mate 3 plies below the node, seen from many heights. At height 7 the value MATE - 10 is
    // stored as MATE - 3 and must come back as MATE - 10.
    for (int height = 0; height < MAX_PLY; height += 7)
        EXPECT_EQ(valueFromTT(valueToTT(MATE - height - 3, height), height), MATE - height - 3);
}

TEST_F(TTTest, HashfullCountsCurrentEntriesOfTheSample) {
    EXPECT_EQ(hashfullTT(), 0);
    // The sample is the first 1000 buckets, 3000 slots, and the result is in thousandths: one
    // entry per bucket gives 1000 * 1000 / 3000, rounded down to 333. Depth 1 makes these entries
    // worth more than empty slots, so the next stores fill the bucket instead of replacing them.
    for (uint64_t bucket = 0; bucket < 1000; bucket++) storeTTEntry(keyOf(bucket, 1), MOVE_NONE, 0, 0, 1, BOUND_EXACT);
    EXPECT_EQ(hashfullTT(), 333);
    for (uint64_t bucket = 0; bucket < 1000; bucket++)
        for (uint16_t k16 = 2; k16 <= 3; k16++) storeTTEntry(keyOf(bucket, k16), MOVE_NONE, 0, 0, 1, BOUND_EXACT);
    // Buckets beyond the sample do not count.
    storeTTEntry(keyOf(1000, 1), MOVE_NONE, 0, 0, 1, BOUND_EXACT);
    EXPECT_EQ(hashfullTT(), 1000);
    // One new search makes every entry old, and old entries do not count although they can still
    // be found.
    updateTT();
    EXPECT_EQ(hashfullTT(), 0);
    // Each hit brings its entry into the current generation, so 30 of the 3000 slots count again,
    // which is 10 thousandths.
    for (uint64_t bucket = 0; bucket < 30; bucket++) EXPECT_TRUE(present(keyOf(bucket, 2)));
    EXPECT_EQ(hashfullTT(), 10);
    clearTT();
    EXPECT_EQ(hashfullTT(), 0);
}
