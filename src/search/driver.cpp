#include "search/driver.h"

#include <cstdio>
#include <memory>
#include <new>

#include "moves/movegen.h"
#include "platform/threads.h"
#include "search/iterative_deepening.h"
#include "search/signals.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "tablebases/tablebases.h"

namespace {

void runHelperThread(void* record) { iterativeDeepening(static_cast<SearchThread*>(record)); }

void prepareThreads(SearchThread* pool, const Board& board, const SearchLimits& limits, SearchInfo& info) {
    for (int i = 0; i < pool->threadCount; i++) {
        SearchThread& thread = pool[i];
        thread.limits = &limits;
        thread.info = &info;
        thread.nodes.store(0, std::memory_order_relaxed);
        thread.tbhits.store(0, std::memory_order_relaxed);
        thread.board = board;
    }
}

// Starts threads 1.. of the pool; returns how many started. A thread that cannot be created is
// reported, and the search goes on with those that run.
int startHelpers(SearchThread* pool, PlatformThread* handles) {
    int helpers = pool->threadCount - 1;
    if (helpers > 0 && !handles) {
        std::printf("info string could not start %d helper threads, searching with one\n", helpers);
        std::fflush(stdout);
        return 0;
    }
    for (int i = 0; i < helpers; i++) {
        if (!startThread(handles[i], runHelperThread, &pool[i + 1])) {
            std::printf("info string could not start search thread %d, searching with %d\n", i + 1, i + 1);
            std::fflush(stdout);
            return i;
        }
    }
    return helpers;
}

// The searched move if it is legal at the root, else the first legal move (a search stopped
// before its first depth); nothing at all without legal moves.
void settleReportedMoves(const Board& board, Move* best, Move* ponder) {
    if (moveIsLegal(board, *best)) return;
    Board root = board;
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(root, legal, count);
    *best = count > 0 ? legal[0] : MOVE_NONE;
    *ponder = MOVE_NONE;
}

}  // namespace

void beginSearchSignals(int pondering) {
    ABORT_SIGNAL.store(0);
    IS_PONDERING.store(pondering ? 1 : 0);
}

void getBestMove(SearchThread* pool, const Board& board, const SearchLimits& limits, Move* best, Move* ponder,
                 int* value) {
    if (value) *value = VALUE_NONE;
    if (board.castlingRooks == 0 && chooseTablebaseMove(board, best, ponder)) {
        *ponder = MOVE_NONE;
        return;
    }

    SearchInfo info{};
    info.startTime = limits.startTime;
    updateTT();
    initTimeBudget(info, limits);
    prepareThreads(pool, board, limits, info);

    int helpers = pool->threadCount - 1;
    std::unique_ptr<PlatformThread[]> handles(helpers > 0 ? new (std::nothrow) PlatformThread[helpers] : nullptr);
    int started = startHelpers(pool, handles.get());

    iterativeDeepening(&pool[0]);

    ABORT_SIGNAL.store(1);
    for (int i = 0; i < started; i++) joinThread(handles[i]);

    *best = info.bestMoves[info.depth];
    *ponder = info.ponderMoves[info.depth];
    if (value && info.depth > 0) *value = info.values[info.depth];
    settleReportedMoves(board, best, ponder);
}
