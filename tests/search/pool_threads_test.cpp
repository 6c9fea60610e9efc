// The thread pool: every new or reset pool starts with empty learning tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "search/pool.h"

namespace {

// Pools are created, inspected and freed, with the learning tables tested byte by byte for zeros.
// The reset test first dirties every table that learningTablesEmpty reads, so a table the reset
// skips shows up.
template <typename T, size_t N>
bool allZero(const T (&table)[N]) {
    // The array is taken by reference, so sizeof covers all its dimensions; a pointer would give
    // only its own size.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(table);
    return std::all_of(bytes, bytes + sizeof table, [](unsigned char b) { return b == 0; });
}

bool learningTablesEmpty(const SearchThread& thread) {
    return allZero(thread.pawnKingTable.entries) && allZero(thread.killers) && allZero(thread.counterMoves) &&
           allZero(thread.history) && allZero(thread.counterMoveHistory) && allZero(thread.followUpHistory) &&
           allZero(thread.fourPlyHistory) && allZero(thread.captureHistory);
}

// Touches one entry in each of the eight tables checked above. A table added there needs a line
// here, or its reset goes untested.
void scribble(SearchThread& thread) {
    thread.pawnKingTable.entries[123].key = 99;
    thread.killers[5][1] = 77;
    thread.counterMoves[1][2][3] = 55;
    thread.history[0][1][0][12][28] = 300;
    thread.counterMoveHistory[1][2][3][4] = -40;
    thread.followUpHistory[5][63][0][0] = 12;
    thread.fourPlyHistory[2][40][1][7] = -9;
    thread.captureHistory[4][20][6] = 81;
}

TEST(ThreadPool, NewPoolIsNumberedAndEmpty) {
    SearchThread* pool = createThreadPool(3);
    ASSERT_NE(pool, nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(pool[i].index, i);
        EXPECT_EQ(pool[i].threadCount, 3);
        EXPECT_EQ(pool[i].pool, pool);
        EXPECT_TRUE(learningTablesEmpty(pool[i]));
        // The root can read the heights above it without tests.
        EXPECT_EQ(pool[i].moveStack[-1], MOVE_NONE);
        EXPECT_EQ(pool[i].moveStack[-2], MOVE_NONE);
        EXPECT_EQ(pool[i].moveStack[-4], MOVE_NONE);
        EXPECT_EQ(pool[i].pieceStack[-1], 0);
        EXPECT_EQ(pool[i].pieceStack[-2], 0);
        // The pointer starts STACK_OFFSET slots into its array, which is what makes negative
        // heights valid indices.
        EXPECT_EQ(pool[i].evalStack, pool[i].evalSlots + STACK_OFFSET);
    }
    freeThreadPool(pool);
}

TEST(ThreadPool, ResetEmptiesEveryThread) {
    SearchThread* pool = createThreadPool(2);
    ASSERT_NE(pool, nullptr);
    scribble(pool[0]);
    scribble(pool[1]);
    resetThreadPool(pool);
    EXPECT_TRUE(learningTablesEmpty(pool[0]));
    EXPECT_TRUE(learningTablesEmpty(pool[1]));
    freeThreadPool(pool);
}

// Zero threads must give a null pointer, not an empty pool.
TEST(ThreadPool, NoPoolWithoutThreads) { EXPECT_EQ(createThreadPool(0), nullptr); }

}  // namespace
