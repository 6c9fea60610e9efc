#include "search/pool.h"

#include <cstring>
#include <new>

namespace {

void clearLearningTables(SearchThread& thread) {
    std::memset(&thread.pawnKingTable, 0, sizeof thread.pawnKingTable);
    std::memset(thread.killers, 0, sizeof thread.killers);
    std::memset(thread.counterMoves, 0, sizeof thread.counterMoves);
    std::memset(thread.history, 0, sizeof thread.history);
    std::memset(thread.counterMoveHistory, 0, sizeof thread.counterMoveHistory);
    std::memset(thread.followUpHistory, 0, sizeof thread.followUpHistory);
}

}  // namespace

SearchThread* createThreadPool(int count) {
    if (count < 1) return nullptr;
    SearchThread* pool = new (std::nothrow) SearchThread[static_cast<size_t>(count)];
    if (!pool) return nullptr;
    for (int i = 0; i < count; i++) {
        SearchThread& thread = pool[i];
        prepareThreadStacks(thread);
        thread.index = i;
        thread.pool = pool;
        thread.threadCount = count;
        thread.nodes.store(0, std::memory_order_relaxed);
        thread.tbhits.store(0, std::memory_order_relaxed);
        // The line slots carry over between searches; they start out empty.
        std::memset(thread.lineValues, 0, sizeof thread.lineValues);
        std::memset(thread.lineBestMoves, 0, sizeof thread.lineBestMoves);
        std::memset(thread.linePonderMoves, 0, sizeof thread.linePonderMoves);
        clearLearningTables(thread);
    }
    return pool;
}

void resetThreadPool(SearchThread* pool) {
    for (int i = 0; i < pool->threadCount; i++) clearLearningTables(pool[i]);
}

void freeThreadPool(SearchThread* pool) { delete[] pool; }
