// The pawn-king cache: a hit reuses the stored pawn and shelter work, a miss replaces the entry.
#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "eval_test_support.h"

namespace {

const char* const CacheFEN = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9";

}  // namespace

TEST(PawnKingCache, MissFillsTheSlotAndHitGivesTheSameTotal) {
    const Board board = boardFrom(CacheFEN);
    auto table = std::make_unique<PawnKingTable>();
    std::memset(table.get(), 0, sizeof(PawnKingTable));

    const int miss = evaluateBoard(board, *table);
    const PawnKingEntry& slot = table->entries[board.pawnKingKey >> 48];
    EXPECT_EQ(slot.key, board.pawnKingKey);
    const PawnKingEntry stored = slot;

    EXPECT_EQ(evaluateBoard(board, *table), miss);
    EXPECT_EQ(slot.key, stored.key);
    EXPECT_EQ(slot.passerSet, stored.passerSet);
    EXPECT_EQ(slot.score, stored.score);
}

TEST(PawnKingCache, HitTrustsTheStoredScore) {
    const Board board = boardFrom(CacheFEN);
    auto table = std::make_unique<PawnKingTable>();
    std::memset(table.get(), 0, sizeof(PawnKingTable));
    const int miss = evaluateBoard(board, *table);

    // A changed cached score must show in a hit: nothing is recomputed.
    PawnKingEntry& slot = table->entries[board.pawnKingKey >> 48];
    slot.score += packScore(1000, 0);
    EXPECT_NE(evaluateBoard(board, *table), miss);
}

TEST(PawnKingCache, SameSlotOtherKeyIsAMissAndIsReplaced) {
    const Board board = boardFrom(CacheFEN);
    auto table = std::make_unique<PawnKingTable>();
    std::memset(table.get(), 0, sizeof(PawnKingTable));
    const int miss = evaluateBoard(board, *table);

    PawnKingEntry& slot = table->entries[board.pawnKingKey >> 48];
    slot.key = board.pawnKingKey ^ 1;  // same top 16 bits, different position
    slot.passerSet = ~0ull;
    slot.score = packScore(5000, 5000);
    EXPECT_EQ(evaluateBoard(board, *table), miss);
    EXPECT_EQ(slot.key, board.pawnKingKey);
}
