// The search driver: one search over the pool, the helpers woken and parked around the main thread.
#include "search/driver.h"

#include "moves/movegen.h"
#include "search/iterative_deepening.h"
#include "search/pool.h"
#include "search/search_output.h"
#include "search/signals.h"
#include "search/strength_limit.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "tablebases/tablebases.h"

namespace {

// Prepares every thread's record for this search: the shared limits, settings and result, fresh
// counters, and its own copy of the root position.
void prepareThreads(SearchThread* pool, const Board& board, const SearchLimits& limits,
                    const EngineSettings& settings, SearchInfo& info) {
    for (int i = 0; i < pool->threadCount; i++) {
        SearchThread& thread = pool[i];
        thread.limits = &limits;
        thread.settings = &settings;
        thread.info = &info;
        thread.nodes.store(0, std::memory_order_relaxed);
        thread.tbhits.store(0, std::memory_order_relaxed);
        thread.board = board;
    }
}

// The searched move if it is legal at the root, else the first move the root may search (a
// search stopped before its first depth); nothing at all without legal moves.
void settleReportedMoves(const Board& board, const SearchLimits& limits, Move* best, Move* ponder) {
    if (moveIsLegal(board, *best)) return;
    *ponder = MOVE_NONE;
    if (limits.rootMoveCount) {
        *best = limits.rootMoves[0];
        return;
    }
    Board root = board;
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(root, legal, count);
    *best = count > 0 ? legal[0] : MOVE_NONE;
}

}  // namespace

void beginSearchSignals(int pondering) {
    ABORT_SIGNAL.store(0);
    IS_PONDERING.store(pondering ? 1 : 0);
}

void getBestMove(SearchThread* pool, const Board& board, const SearchLimits& limits, const EngineSettings& settings,
                 Move* best, Move* ponder, int* value) {
    if (value) *value = VALUE_NONE;
    // The tablebase step picks among all root moves, so a restricted root is searched instead; a
    // strength-limited player plays its endings by its search, not perfectly from the tables.
    TablebaseRootMove decided;
    if (board.castlingRooks == 0 && limits.rootMoveCount == 0 && limits.strengthElo == 0 &&
        chooseTablebaseMove(board, settings.tablebases, &decided)) {
        if (settings.output && !limits.silent)
            settings.output->tablebaseMove(decided.move, decided.score, board, settings);
        *best = decided.move;
        *ponder = MOVE_NONE;
        return;
    }

    SearchInfo info{};
    info.startTime = limits.startTime;
    updateTT();
    initTimeBudget(info, limits, settings);
    prepareThreads(pool, board, limits, settings, info);

    startHelpers(pool);
    iterativeDeepening(&pool[0]);
    ABORT_SIGNAL.store(1);
    waitForHelpers(pool);

    *best = info.bestMoves[info.depth];
    *ponder = info.ponderMoves[info.depth];
    if (value && info.depth > 0) *value = info.values[info.depth];
    if (limits.strengthElo) chooseLimitedMove(info, limits, best, ponder);
    settleReportedMoves(board, limits, best, ponder);
}
