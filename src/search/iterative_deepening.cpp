/*
 * Searches the root deeper and deeper on one thread, each depth covering the requested lines in
 * turn. searchLine repeats a search until its score fits the window, searchAllLines keeps each
 * line's result in the thread, and the main thread then copies the finished depth to thread->info.
 * Since that copy is made only after a whole depth, an abort leaves the previous depth's result
 * there for reportRecordedLine. Secondary threads run the same loop but skip some depths and
 * record nothing.
 */
#include "search/iterative_deepening.h"

#include <algorithm>
#include <csetjmp>

#include "search/net_line.h"
#include "search/node_steps.h"
#include "search/search.h"
#include "search/search_output.h"
#include "search/settings.h"
#include "search/strength_limit.h"
#include "search/tablebase_root.h"
#include "search/time_manager.h"
#include "search/tt.h"

namespace {

// Secondary threads skip depths by index so that they spread over different depths.
constexpr int SkipSize[16] = {1, 1, 1, 2, 2, 2, 1, 3, 2, 2, 1, 3, 3, 2, 2, 1};
constexpr int SkipDepths[16] = {1, 2, 2, 4, 4, 3, 2, 5, 4, 3, 2, 6, 5, 4, 3, 2};

constexpr int ASPIRATION_FROM_DEPTH = 5;
constexpr double FAILED_WINDOW_REPORT_MS = 2500;
constexpr int LAST_DEPTH = MAX_PLY - 1;

// Searches line pvIndex at the thread's depth, widening the window around the first line's
// score until the result falls inside it. The window and its widening stay inside the score range,
// and a result beyond a bound already at the end of the range is final.
int searchLine(SearchThread* thread) {
    const int depth = thread->depth;
    // For the first line this is the score of the last depth searched; later lines already see the
    // score the first line got at this depth.
    const int centre = thread->lineValues[0];
    const int width = thread->values->value[ASPIRATION_WIDTH];
    int alpha = -MATE, beta = MATE;
    if (depth >= ASPIRATION_FROM_DEPTH) {
        // Whatever the centre, the clamps leave beta above alpha, so the window is never empty.
        alpha = std::clamp(centre - width, -MATE, MATE - 1);
        beta = std::clamp(centre + width, alpha + 1, MATE);
    }
    int delta = width;
    for (;;) {
        int value = search(thread, &thread->pv, alpha, beta, depth, 0);
        bool inside = alpha < value && value < beta;
        bool settled = inside || (value <= alpha && alpha == -MATE) || (value >= beta && beta == MATE);
        // The last hiddenLines lines are searched like the others but not reported.
        const bool shown = thread->pvIndex < thread->limits->multiPV - thread->limits->hiddenLines;
        if (thread->index == 0 && thread->limits->tablebaseRoot)
            continueLineByTablebase(thread->board, thread->settings->tablebases, thread->pv);
        if (thread->index == 0 && !thread->limits->silent && thread->settings->output && shown &&
            (settled || elapsedMilliseconds(*thread->info) >= FAILED_WINDOW_REPORT_MS))
            reportLine(thread, value, alpha, beta);
        if (settled) return value;
        if (value <= alpha) {
            // Beta must be computed from the old alpha. With width 20 around 50, a result of 25
            // turns (30, 70) into (10, 50), and the next step down is 30.
            beta = (alpha + beta) / 2;
            alpha = std::max(-MATE, alpha - delta);
        } else {
            beta = std::min(MATE, beta + delta);
        }
        delta = std::min(delta + delta / 2, 2 * MATE);
    }
}

void searchAllLines(SearchThread* thread) {
    for (thread->pvIndex = 0; thread->pvIndex < thread->limits->multiPV; thread->pvIndex++) {
        int line = thread->pvIndex;
        int value = searchLine(thread);
        // Stored before the next line starts, because that line centres its window on
        // lineValues[0].
        thread->lineValues[line] = value;
        thread->lineBestMoves[line] = thread->pv.moves[0];
        thread->linePonderMoves[line] = thread->pv.length > 1 ? thread->pv.moves[1] : MOVE_NONE;
        // The next line reuses thread->pv, so the main thread keeps a copy for
        // recordCompletedDepth, which reads no more than SNAPSHOT_LINES of them.
        if (thread->index == 0 && line < SNAPSHOT_LINES) {
            thread->linePVs[line] = thread->pv;
            thread->lineSeldepths[line] = thread->seldepth;
        }
    }
}

void recordCompletedDepth(SearchThread* thread) {
    SearchInfo& info = *thread->info;
    int depth = thread->depth;
    info.depth = depth;
    info.values[depth] = thread->lineValues[0];
    info.bestMoves[depth] = thread->lineBestMoves[0];
    info.ponderMoves[depth] = thread->linePonderMoves[0];
    info.lineCount = std::min(thread->limits->multiPV, SNAPSHOT_LINES);
    for (int line = 0; line < info.lineCount; line++) {
        info.lineValues[line] = thread->lineValues[line];
        info.lineBestMoves[line] = thread->lineBestMoves[line];
        info.linePonderMoves[line] = thread->linePonderMoves[line];
        info.linePVs[line] = thread->linePVs[line];
        info.lineSeldepths[line] = thread->lineSeldepths[line];
    }
    info.hasMove.store(1, std::memory_order_relaxed);
}

void skipScheduledDepths(SearchThread* thread) {
    int k = thread->index % 16;
    // Thread 3 skips when depth + 3 is a multiple of 4: after depth 1 it adds 2 here, the loop
    // adds 1, and depth 4 comes next.
    if ((thread->depth + k) % SkipDepths[k] == 0) thread->depth += SkipSize[k];
}

// The report of a line: its move's result from the tables when they rank the root.
LineReport lineReport(const SearchThread* thread, const Board& root, const PVLine& pv, int value, int alpha, int beta) {
    LineReport report;
    report.value = value;
    report.alpha = alpha;
    report.beta = beta;
    report.time = static_cast<int>(elapsedMilliseconds(*thread->info));
    report.nodes = sumOverPool(thread, &SearchThread::nodes);
    report.tbhits = sumOverPool(thread, &SearchThread::tbhits);
    report.hashfull = hashfullTT();
    report.pv = pv.moves;
    report.pvLength = pv.length;
    report.root = &root;
    const TablebaseRoot* tables = thread->limits->tablebaseRoot;
    // An empty line has no first move to look up; this flag tells its 0 from an outcome the tables
    // gave.
    report.tablebaseRanked = tables && pv.length > 0;
    report.tablebaseOutcome =
        report.tablebaseRanked ? tablebaseOutcomeOf(*tables, pv.moves[0], thread->settings->tablebases) : 0;
    return report;
}

}  // namespace

// The output is used unchecked, so the caller must know that it is set, as searchLine does.
void reportLine(const SearchThread* thread, int value, int alpha, int beta) {
    LineReport report = lineReport(thread, thread->board, thread->pv, value, alpha, beta);
    report.depth = thread->depth;
    report.seldepth = thread->seldepth;
    report.multiPV = thread->pvIndex + 1;
    thread->settings->output->line(report, *thread->settings);
}

void reportRecordedLine(const SearchThread* thread, const Board& root, int line) {
    const SearchInfo& info = *thread->info;
    // The full window is passed because a recorded value is already settled.
    LineReport report = lineReport(thread, root, info.linePVs[line], info.lineValues[line], -MATE, MATE);
    report.depth = info.depth;
    report.seldepth = info.lineSeldepths[line];
    report.multiPV = 1;
    thread->settings->output->line(report, *thread->settings);
}

int iterativeDeepening(SearchThread* thread) {
    thread->values = &searchValuesInForce(*thread->settings);
    thread->netRules = thread->settings->useNNUE;
    if (thread->settings->useNNUE) startNetLine(*thread);
    // The depth lives in the thread, not in a local variable, so it keeps its value across the
    // jump back.
    thread->depth = 1;
    for (;;) {
        // An abort anywhere below comes back here and drops the unfinished depth.
        if (setjmp(thread->abortJump)) return 0;
        searchAllLines(thread);
        if (thread->index != 0) {
            skipScheduledDepths(thread);
        } else {
            // Recorded before the stop rules are asked, so that stopping here still leaves this
            // depth's result in thread->info.
            recordCompletedDepth(thread);
            if (checkStopAfterDepth(thread) || strengthBudgetIsSpent(*thread)) return 0;
        }
        // A skip can carry the depth past LAST_DEPTH, so the test is for greater, not equal.
        if (++thread->depth > LAST_DEPTH) return 0;
    }
}
