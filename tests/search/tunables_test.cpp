// The table of the search's tunable values, the settings' two sets filled from it, and which set a
// search reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <cstring>
#include <set>
#include <string>

#include "eval/nnue/network.h"
#include "platform/clock.h"
#include "search/correction.h"
#include "search/driver.h"
#include "search/settings.h"
#include "search/pool.h"
#include "search/signals.h"
#include "search/tt.h"
#include "search/tunables.h"
#include "search_test_support.h"

namespace {

TEST(Tunables, EveryValueLiesInItsRangeUnderAUniqueOptionName) {
    std::set<std::string> names;
    for (const Tunable& t : Tunables) {
        ASSERT_NE(t.name, nullptr);
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        EXPECT_EQ(std::strcspn(t.name, " \t"), std::strlen(t.name)) << "an option name of one word: " << t.name;
        EXPECT_LE(t.min, t.handWritten) << t.name;
        EXPECT_LE(t.handWritten, t.max) << t.name;
        EXPECT_LE(t.min, t.net) << t.name;
        EXPECT_LE(t.net, t.max) << t.name;
        EXPECT_GT(t.step, 0) << t.name;
        EXPECT_LT(t.step, t.max - t.min) << t.name;
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(TUNABLE_COUNT));
    // Divisors stay away from 0 whatever a tuning run tries.
    for (int id : {NULL_MOVE_DEPTH_DIVISOR, NULL_MOVE_EVAL_DIVISOR, LMR_DIVISOR, LMR_HISTORY_DIVISOR,
                   CAPTURE_ORDER_HISTORY_DIVISOR, SEE_NOISY_HISTORY_DIVISOR, LMR_NOISY_HISTORY_DIVISOR})
        EXPECT_GT(Tunables[id].min, 0) << Tunables[id].name;
    // A correction entry at its limit fits its 16 bits, and one result moves it at most all the way.
    EXPECT_LE(Tunables[CORRECTION_LIMIT].max * CORRECTION_GRAIN, INT16_MAX);
    EXPECT_LE(Tunables[CORRECTION_RATE_LIMIT].max, 1024);
    // The reduction of a node without a table move leaves it a ply to search.
    EXPECT_GE(Tunables[IIR_DEPTH].min, 2);
}

TEST(Tunables, SettingAValueKeepsItsRangeAndRebuildsOnlyItsSet) {
    EngineSettings settings{};
    const SearchValues before = settings.netValues;
    setSearchValue(settings.handWrittenValues, LMR_DIVISOR, 1);
    EXPECT_EQ(settings.handWrittenValues.value[LMR_DIVISOR], Tunables[LMR_DIVISOR].min);
    setSearchValue(settings.handWrittenValues, RAZOR_MARGIN, 1 << 30);
    EXPECT_EQ(settings.handWrittenValues.value[RAZOR_MARGIN], Tunables[RAZOR_MARGIN].max);
    // A smaller divisor reduces more: 0.75 + ln 16 ln 16 / 1.2 = 7.9.
    EXPECT_EQ(settings.handWrittenValues.lmrTable[16][16], 7);
    EXPECT_EQ(std::memcmp(&before, &settings.netValues, sizeof before), 0);
    // Fresh settings start from the table again.
    EXPECT_EQ(EngineSettings{}.handWrittenValues.lmrTable[16][16], 4);
}

constexpr const char* QuietMiddleGame = "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";

// The main thread's nodes of a search of `fen` to `depth` by `pool`, from an empty table.
uint64_t nodesOfDepthSearch(SearchThread* pool, const EngineSettings& settings, const char* fen, int depth) {
    clearTT();
    Board board;
    boardFromFEN(board, fen, 0);
    SearchLimits limits = silentDepthLimits(depth);
    beginSearchSignals(0);
    Move best, ponder;
    getBestMove(pool, board, limits, settings, &best, &ponder);
    return pool[0].nodes.load();
}

struct SetChoice : testing::Test {
    SearchThread* pool = nullptr;
    EngineSettings settings{};  // the hand-written evaluation

    static void SetUpTestSuite() { ASSERT_TRUE(initTT(16)); }
    void SetUp() override {
        pool = createThreadPool(1);
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override {
        freeThreadPool(pool);
        beginSearchSignals(0);
    }
    uint64_t nodesOfSearch() {
        resetThreadPool(pool);
        return nodesOfDepthSearch(pool, settings, QuietMiddleGame, 9);
    }
};

TEST_F(SetChoice, TheSearchReadsTheSetOfTheEvaluatorInUse) {
    const uint64_t nodes = nodesOfSearch();
    EXPECT_EQ(nodesOfSearch(), nodes);
    // The network's values do not reach a search with the hand-written evaluation...
    setSearchValue(settings.netValues, LMR_DIVISOR, 150);
    setSearchValue(settings.netValues, FUTILITY_MARGIN, 40);
    EXPECT_EQ(nodesOfSearch(), nodes);
    EXPECT_EQ(pool[0].values, &settings.handWrittenValues);
    // ...and its own do, at the next search.
    setSearchValue(settings.handWrittenValues, LMR_DIVISOR, 150);
    EXPECT_NE(nodesOfSearch(), nodes);
}

// The positions the values are tried on: a quiet middle game, then a sharp one for the rules the
// first does not reach.
const char* const TriedPositions[] = {
    QuietMiddleGame,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
};

// The nodes of a depth-10 search of `fen` from fresh tables, with the evaluator `settings` choose.
uint64_t nodesOfSearch(const EngineSettings& settings, const char* fen) {
    SearchThread* pool = createThreadPool(1);
    EXPECT_NE(pool, nullptr);
    if (!pool) return 0;
    const uint64_t nodes = nodesOfDepthSearch(pool, settings, fen, 10);
    freeThreadPool(pool);
    beginSearchSignals(0);
    // Back to the generation this search had (64 advances wrap it): the age of an empty slot, and
    // with it the slot a store takes, depends on it.
    for (int i = 1; i < 64; i++) updateTT();
    return nodes;
}

// Every value reaches the net's search, so that a tuning run moves something with each (at one end
// of its range or the other: a depth from which a rule starts may lie beyond this search); those
// from IirDepth on belong to rules the hand-written search does not have, and never reach it.
TEST(Tunables, EachValueReachesTheSearchesThatReadIt) {
    ASSERT_EQ(initNetwork(), NET_OK);
    ASSERT_TRUE(initTT(16));
    EngineSettings net{};
    net.useNNUE = true;
    EngineSettings handWritten{};
    const char* const first = TriedPositions[0];
    const uint64_t handWrittenNodes = nodesOfSearch(handWritten, first);
    uint64_t netNodes[std::size(TriedPositions)];
    for (size_t p = 0; p < std::size(TriedPositions); p++) netNodes[p] = nodesOfSearch(net, TriedPositions[p]);
    for (int id = 0; id < TUNABLE_COUNT; id++) {
        const Tunable& t = Tunables[id];
        bool reached = false;
        for (int end : {t.min, t.max}) {
            EngineSettings moved = net;
            setSearchValue(moved.netValues, id, end);
            for (size_t p = 0; p < std::size(TriedPositions) && !reached; p++)
                reached = nodesOfSearch(moved, TriedPositions[p]) != netNodes[p];
            if (id < IIR_DEPTH) continue;
            moved = handWritten;
            setSearchValue(moved.handWrittenValues, id, end);
            EXPECT_EQ(nodesOfSearch(moved, first), handWrittenNodes) << t.name << " " << end;
        }
        EXPECT_TRUE(reached) << t.name;
    }
}

}  // namespace
