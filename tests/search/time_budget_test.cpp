// The time figures of a search and the stop rules applied after each completed depth.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "search/settings.h"
#include "search/signals.h"
#include "search/time_manager.h"

namespace {

// A movesToGo of -1 means that none was given, while 0 is a real count: the budget table expects
// an ideal time of 150 from a clock of 1000 with 0 moves to go, where a fiftieth of the clock
// would be 20. useTimeManager has to be set, since a clock time alone yields no budget.
SearchLimits clockLimits(double clock, double increment, double movesToGo) {
    SearchLimits limits{};
    limits.clockTime = clock;
    limits.clockIncrement = increment;
    limits.movesToGo = movesToGo;
    limits.useTimeManager = 1;
    limits.multiPV = 1;
    return limits;
}

// Expected figures are in milliseconds and count from the start of the search, so they are
// durations and not clock readings.
struct BudgetCase {
    const char* name;
    SearchLimits limits;
    int overhead;
    double ideal, cap, hard;
};

TEST(TimeBudget, FiguresFollowTheClock) {
    SearchLimits moveTime{};
    moveTime.moveTime = 1000;
    moveTime.hasMoveTime = 1;
    SearchLimits depthOnly{};
    depthOnly.hasDepthLimit = 1;
    depthOnly.depthLimit = 5;
    depthOnly.clockTime = 60000;
    // Without moves to go, the ideal, cap and hard times are 1/50, 1/10 and 1/5 of the clock plus
    // 25 increments: (10000 + 25 * 1000) / 50 = 700. The rows with moves to go fit an ideal time
    // of 0.75 * clock / (movesToGo + 5) plus the increment, so 0.75 * 20000 / 15 + 500 = 1500. No
    // figure may pass the clock less the overhead: 1000 - 250 holds the hard time at 750, and 100
    // - 250 turns all three into -150. A fixed move time is taken whole, without deducting the
    // overhead.
    const BudgetCase cases[] = {
        {"no moves to go", clockLimits(60000, 0, -1), 250, 1200, 6000, 12000},
        {"moves to go", clockLimits(60000, 0, 40), 250, 1000, 4 * 60000.0 / 47, 12000},
        {"increment counts 25 times", clockLimits(10000, 1000, -1), 0, 700, 3500, 7000},
        {"increment adds to each figure", clockLimits(20000, 500, 10), 0, 1500, 4 * 20000.0 / 17 + 500,
         10500},
        {"overhead caps every figure", clockLimits(1000, 0, 0), 250, 150, 571.42857142857144, 750},
        {"less clock than overhead", clockLimits(100, 0, -1), 250, -150, -150, -150},
        {"fixed move time", moveTime, 250, 1000, 1000, 1000},
        {"depth limit has no budget", depthOnly, 250, 0, 0, 0},
    };
    for (const BudgetCase& c : cases) {
        EngineSettings settings{};
        settings.MoveOverhead = c.overhead;
        SearchInfo info{};
        SearchLimits limits = c.limits;
        // An arbitrary value, unlike any other in the table, that must reach info unchanged.
        limits.startTime = 1234;
        initTimeBudget(info, limits, settings);
        EXPECT_DOUBLE_EQ(info.startTime, 1234) << c.name;
        EXPECT_NEAR(info.idealTime, c.ideal, 1e-9) << c.name;
        EXPECT_NEAR(info.capTime, c.cap, 1e-6) << c.name;
        EXPECT_NEAR(info.hardTime, c.hard, 1e-9) << c.name;
        EXPECT_EQ(info.instability, 0) << c.name;
    }
}

TEST(TimeBudget, OverheadInForceBeforeAnyOptionIs250) { EXPECT_EQ(EngineSettings{}.MoveOverhead, 250); }

// A main thread that has just completed `depth`, `elapsed` milliseconds after the go.
struct StopTest {
    std::unique_ptr<SearchThread> thread{new SearchThread()};
    SearchLimits limits{};
    SearchInfo info{};

    // The thread keeps raw pointers to the limits and info members of this object, so a StopTest
    // must stay where it was built; moving it would leave the thread pointing into the old one.
    StopTest(const SearchLimits& given, int depth, double elapsed) : limits(given) {
        thread->limits = &limits;
        thread->info = &info;
        info.depth = depth;
        // Backdating the start stands in for waiting: the rules see the elapsed time at once, plus
        // the few ticks the test itself takes.
        info.startTime = static_cast<double>(tickCount()) - elapsed;
    }
    bool stops() { return checkStopAfterDepth(thread.get()); }
};

// The three figures are set by hand and need not match what the limits would give, so that each
// row can isolate one rule.
struct StopCase {
    const char* name;
    SearchLimits limits;
    double ideal, cap, hard;
    int instability;
    int depth;
    double elapsed;
    int pondering;
    bool stop;
};

// At instability 8 the ideal time of 1200 stretches to 1200 * 1.68 = 2016, so 1500 goes on and
// 2100 stops. The cap bounds the stretched time: 5000 would become 8400, yet with a cap of 1000
// the search stops at 1500. Pondering overrides the clock, the move time and the depth limit
// alike.
TEST(StopRules, AfterACompletedDepth) {
    SearchLimits managed = clockLimits(60000, 0, -1);
    SearchLimits moveTime{};
    moveTime.hasMoveTime = 1;
    moveTime.moveTime = 1000;
    SearchLimits depth5{};
    depth5.hasDepthLimit = 1;
    depth5.depthLimit = 5;
    SearchLimits depthAndTime = depth5;
    depthAndTime.hasMoveTime = 1;
    depthAndTime.moveTime = 1000;
    SearchLimits infinite{};
    infinite.isInfinite = 1;
    // Times are far from the thresholds, so the clock's granularity cannot matter.
    const StopCase cases[] = {
        {"inside the ideal time", managed, 1200, 6000, 12000, 0, 2, 300, 0, false},
        {"past the ideal time", managed, 1200, 6000, 12000, 0, 2, 1500, 0, true},
        {"instability stretches the ideal time", managed, 1200, 6000, 12000, 8, 2, 1500, 0, false},
        {"stretched up to 1.68 times", managed, 1200, 6000, 12000, 8, 2, 2100, 0, true},
        {"never beyond the cap", managed, 5000, 1000, 12000, 8, 2, 1500, 0, true},
        {"past the hard time", managed, 20000, 20000, 1000, 0, 2, 1500, 0, true},
        {"pondering stops nothing", managed, 10, 10, 10, 0, 2, 1500, 1, false},
        {"negative figures stop after depth 1", managed, -150, -150, -150, 0, 1, 0, 0, true},
        {"movetime not yet reached", moveTime, 1000, 1000, 1000, 0, 3, 500, 0, false},
        {"movetime passed", moveTime, 1000, 1000, 1000, 0, 3, 1500, 0, true},
        {"movetime while pondering", moveTime, 1000, 1000, 1000, 0, 3, 1500, 1, false},
        {"below the depth limit", depth5, 0, 0, 0, 0, 4, 5000, 0, false},
        {"at the depth limit", depth5, 0, 0, 0, 0, 5, 0, 0, true},
        {"depth limit while pondering", depth5, 0, 0, 0, 0, 5, 0, 1, false},
        {"depth and movetime: the depth", depthAndTime, 1000, 1000, 1000, 0, 5, 0, 0, true},
        {"depth and movetime: the time", depthAndTime, 1000, 1000, 1000, 0, 2, 1500, 0, true},
        {"infinite never stops", infinite, 0, 0, 0, 0, 100, 100000, 0, false},
    };
    for (const StopCase& c : cases) {
        // Built anew for each row, because the stop check writes to the ideal time and the
        // instability in info.
        StopTest test(c.limits, c.depth, c.elapsed);
        test.info.idealTime = c.ideal;
        test.info.capTime = c.cap;
        test.info.hardTime = c.hard;
        test.info.instability = c.instability;
        // The flag is global, not part of the thread, so each row has to set it, including those
        // that want 0.
        IS_PONDERING.store(c.pondering);
        EXPECT_EQ(test.stops(), c.stop) << c.name;
    }
    // Left at 1, the flag would keep later tests in the same process from seeing a stop.
    IS_PONDERING.store(0);
}

struct AdjustCase {
    const char* name;
    int previous, current;
    double factor;
};

// Steps multiply. A drop of 41 earns three of 5 percent, 100000 * 1.05 * 1.05 * 1.05 = 115762.5,
// and a rise of 31 gives 100000 * 1.025 * 1.05 = 107625. A drop has to exceed 10 to count at all.
TEST(StopRules, ScoreChangesStretchTheIdealTime) {
    const AdjustCase cases[] = {
        {"steady", 50, 50, 1},
        {"drop of 10 is not enough", 50, 40, 1},
        {"drop of 11", 50, 39, 1.05},
        {"drop of 21", 50, 29, 1.05 * 1.05},
        {"drop of 41", 50, 9, 1.05 * 1.05 * 1.05},
        {"rise of 16", 50, 66, 1.025},
        {"rise of 31", 50, 81, 1.025 * 1.05},
    };
    for (const AdjustCase& c : cases) {
        StopTest test(clockLimits(600000, 0, -1), 4, 0);
        // All three figures lie far beyond the elapsed time of about 0, so the check adjusts the
        // ideal time without stopping.
        test.info.idealTime = test.info.capTime = test.info.hardTime = 100000;
        // Scores are indexed by depth: at depth 4 the rules compare entry 4 with entry 3. The best
        // moves stay equal at 0, so only the score can act.
        test.info.values[3] = c.previous;
        test.info.values[4] = c.current;
        EXPECT_FALSE(test.stops()) << c.name;
        EXPECT_NEAR(test.info.idealTime, 100000 * c.factor, 1e-6) << c.name;
    }
}

// The score drop of 100 and the change of best move would both count at depth 4. At depth 3
// neither may touch the ideal time or the instability.
TEST(StopRules, AdjustmentsStartAtDepthFour) {
    StopTest test(clockLimits(600000, 0, -1), 3, 0);
    test.info.idealTime = test.info.capTime = test.info.hardTime = 100000;
    test.info.values[2] = 100;
    test.info.values[3] = 0;
    test.info.bestMoves[2] = 1;
    test.info.bestMoves[3] = 2;
    test.stops();
    EXPECT_DOUBLE_EQ(test.info.idealTime, 100000);
    EXPECT_EQ(test.info.instability, 0);
}

TEST(StopRules, BestMoveChangesSetInstabilityWhichThenDecays) {
    // One object serves all depths here, as the decay depends on the instability left by the depth
    // before.
    StopTest test(clockLimits(600000, 0, -1), 4, 0);
    test.info.idealTime = test.info.capTime = test.info.hardTime = 100000;
    // The move changes from 7 to 9 between depths 3 and 4, which sets the instability to 8; it
    // then stays the same, and each further depth takes off 1.
    const Move best[] = {0, 0, 0, 7, 9, 9, 9};
    for (int d = 0; d < 7; d++) test.info.bestMoves[d] = best[d];
    const int expected[] = {8, 7, 6};
    for (int d = 4; d <= 6; d++) {
        test.info.depth = d;
        test.stops();
        EXPECT_EQ(test.info.instability, expected[d - 4]) << "depth " << d;
    }
}

}  // namespace
