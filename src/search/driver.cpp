// The search driver: one search over the pool, the helpers woken and parked around the main thread.
#include "search/driver.h"

#include <algorithm>

#include "moves/movegen.h"
#include "search/iterative_deepening.h"
#include "search/pool.h"
#include "search/search_output.h"
#include "search/signals.h"
#include "search/strength_limit.h"
#include "search/tablebase_root.h"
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
// search stopped before its first depth).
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

bool hasLegalMove(const Board& board) {
    Board root = board;
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(root, legal, count);
    return count > 0;
}

// A game's search keeps a clock and shows one line; anything else is analysis.
bool isGameSearch(const SearchLimits& limits) { return limits.useTimeManager && limits.multiPV == 1; }

// The search proper: every thread of the pool, or the main thread alone for the strength limit,
// whose play must not depend on the threads.
void runSearch(SearchThread* pool, const Board& board, const SearchLimits& limits, const EngineSettings& settings,
               SearchInfo& info) {
    info.startTime = limits.startTime;
    updateTT();
    initTimeBudget(info, limits, settings);
    prepareThreads(pool, board, limits, settings, info);

    const bool helpers = limits.strengthElo == 0;
    if (helpers) startHelpers(pool);
    iterativeDeepening(&pool[0]);
    ABORT_SIGNAL.store(1);
    if (helpers) waitForHelpers(pool);
}

}  // namespace

void beginSearchSignals(int pondering) {
    ABORT_SIGNAL.store(0);
    IS_PONDERING.store(pondering ? 1 : 0);
}

void getBestMove(SearchThread* pool, const Board& board, const SearchLimits& limits, const EngineSettings& settings,
                 Move* best, Move* ponder, int* value) {
    if (value) *value = VALUE_NONE;
    *best = *ponder = MOVE_NONE;
    const bool reported = settings.output && !limits.silent;
    // A finished game still gets a score, so that an interface has one to show.
    if (!hasLegalMove(board)) {
        if (reported) settings.output->finishedGame(board.checkers != 0);
        return;
    }
    // A strength-limited player plays its endings by its search, not perfectly from the tables.
    const bool tablebases = board.castlingRooks == 0 && limits.strengthElo == 0;
    // In a game the tables choose at once among all root moves, so a restricted root is searched.
    TablebaseRootMove decided;
    if (tablebases && isGameSearch(limits) && limits.rootMoveCount == 0 &&
        chooseTablebaseMove(board, settings.tablebases, &decided)) {
        if (reported) settings.output->tablebaseMove(decided.move, decided.score, board, settings);
        *best = decided.move;
        *ponder = MOVE_NONE;
        return;
    }

    SearchInfo info{};
    // Analysis searches a tablebase position too, its lines taken best first as the tables rank them.
    TablebaseRoot ranking;
    SearchLimits ranked;
    const SearchLimits* searched = &limits;
    if (tablebases && !isGameSearch(limits) && rankRootByTablebase(board, limits, settings.tablebases, ranking)) {
        ranked = limits;
        ranked.tablebaseRoot = &ranking;
        ranked.rootMoveCount = ranking.count;
        std::copy(ranking.moves, ranking.moves + ranking.count, ranked.rootMoves);
        searched = &ranked;
    }
    runSearch(pool, board, *searched, settings, info);

    *best = info.bestMoves[info.depth];
    *ponder = info.ponderMoves[info.depth];
    if (value && info.depth > 0) *value = info.values[info.depth];
    if (limits.strengthElo) {
        const int line = chooseLimitedLine(info, limits);
        if (line >= 0) {
            *best = info.lineBestMoves[line];
            *ponder = info.linePonderMoves[line];
            // The move played is the line an interface shows last.
            if (reported) reportRecordedLine(&pool[0], board, line);
        }
    }
    settleReportedMoves(board, *searched, best, ponder);
}
