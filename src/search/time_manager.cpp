/*
 * Turns the limits of a search into time figures before it starts and decides after each completed
 * depth whether it goes on. The two halves share SearchInfo: initTimeBudget must fill it first,
 * and every later depth scales the same idealTime and instability, so earlier score swings keep
 * their effect.
 */
#include "search/time_manager.h"

#include <algorithm>

#include "platform/clock.h"
#include "search/node_steps.h"
#include "search/settings.h"
#include "search/signals.h"

namespace {

// A new best move stretches the ideal time by 1 + 0.085 * 8 = 1.68; the factor falls by 0.085 with
// each depth that keeps the move.
constexpr int INSTABILITY_AFTER_CHANGE = 8;
constexpr double INSTABILITY_WEIGHT = 0.085;

// A falling score asks for more time than a rising one; both effects accumulate over depths.
void adjustIdealTime(SearchInfo& info, int depth) {
    int previous = info.values[depth - 1];
    int current = info.values[depth];
    // The tests add up: a drop of 50 passes all three and multiplies the ideal time by 1.05 three
    // times, about 1.158.
    if (current + 10 < previous) info.idealTime *= 1.05;
    if (current + 20 < previous) info.idealTime *= 1.05;
    if (current + 40 < previous) info.idealTime *= 1.05;
    if (previous + 15 < current) info.idealTime *= 1.025;
    if (previous + 30 < current) info.idealTime *= 1.05;

    // Counted down before the test for a change, so a change at this depth leaves the full 8.
    if (info.instability > 0) info.instability -= 1;
    if (info.bestMoves[depth] != info.bestMoves[depth - 1]) info.instability = INSTABILITY_AFTER_CHANGE;
}

// The completed depth's score is exact, so a mate score is a proven mate for the side to move.
bool mateIsProvenWithin(int value, int moves) { return value > MATE_LIMIT && mateInMoves(value) <= moves; }

}  // namespace

double elapsedMilliseconds(const SearchInfo& info) {
    return static_cast<double>(tickCount()) - info.startTime;
}

void initTimeBudget(SearchInfo& info, const SearchLimits& limits, const EngineSettings& settings) {
    info.startTime = limits.startTime;
    info.instability = 0;
    info.idealTime = info.capTime = info.hardTime = 0;

    if (limits.useTimeManager) {
        double clock = limits.clockTime;
        double increment = limits.clockIncrement;
        if (limits.movesToGo >= 0) {
            info.idealTime = 0.75 * clock / (limits.movesToGo + 5) + increment;
            info.capTime = 4 * clock / (limits.movesToGo + 7) + increment;
            info.hardTime = 10 * clock / (limits.movesToGo + 10) + increment;
        } else {
            // With 60000 ms and an increment of 1000 the total is 85000, giving 1700 ideal, 8500
            // cap and 17000 hard.
            double total = clock + 25 * increment;
            info.idealTime = total / 50;
            info.capTime = 5 * total / 50;
            info.hardTime = 10 * total / 50;
        }
        // Negative when the clock is below the overhead; the figures then go negative too and the
        // search stops at its first test outside pondering.
        double available = clock - settings.MoveOverhead;
        info.idealTime = std::min(info.idealTime, available);
        info.capTime = std::min(info.capTime, available);
        info.hardTime = std::min(info.hardTime, available);
    }

    // Comes last so that a fixed move time replaces whatever the clock gave.
    if (limits.hasMoveTime) info.idealTime = info.capTime = info.hardTime = limits.moveTime;
}

bool checkStopAfterDepth(SearchThread* thread) {
    SearchInfo& info = *thread->info;
    const SearchLimits& limits = *thread->limits;
    int depth = info.depth;

    // Runs before the pondering return, so swings seen while pondering still shape the budget
    // after "ponderhit".
    if (limits.useTimeManager && depth > 3) adjustIdealTime(info, depth);

    // Pondering suspends every time and depth rule until "ponderhit" or "stop".
    if (IS_PONDERING.load(std::memory_order_relaxed)) return false;

    double elapsed = elapsedMilliseconds(info);
    if (limits.useTimeManager) {
        double stretched = info.idealTime * (1 + INSTABILITY_WEIGHT * info.instability);
        if (elapsed > std::min(stretched, info.capTime)) return true;
        if (elapsed > info.hardTime) return true;
    }
    if (limits.hasMoveTime && elapsed > limits.moveTime) return true;
    if (limits.hasDepthLimit && depth >= limits.depthLimit) return true;
    if (limits.softNodeLimit && sumOverPool(thread, &SearchThread::nodes) >= limits.softNodeLimit) return true;
    if (limits.mateLimit && mateIsProvenWithin(info.values[depth], limits.mateLimit)) return true;
    return false;
}
