// The go line's node, mate and searchmoves limits on the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/mate_cases.h"
#include "support/test_data.h"
#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

// A thread tests the node budget every 1024 of its nodes.
constexpr unsigned long long CHECK_INTERVAL = 1024;

const char* const MIDDLEGAME = "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";

struct Search {
    std::vector<InfoLine> completed;  // the exact line of each completed depth, in order
    std::string bestMove;
};

// Sends the position and the go line and reads up to the bestmove line.
bool runSearch(EngineProcess& engine, const std::string& fen, const std::string& go, Search& search) {
    engine.send("position fen " + fen);
    engine.send(go);
    std::vector<std::string> seen;
    std::string line;
    if (!engine.waitFor("bestmove", line, SEARCH_ANSWER_MS, &seen)) return false;
    search = Search();
    for (const std::string& text : seen) {
        InfoLine info;
        if (parseInfoLine(text, info) && !info.bounded) search.completed.push_back(info);
    }
    search.bestMove = line.substr(9, line.find(' ', 9) - 9);
    return true;
}

// One thread searches the same tree under a node budget as under a depth limit, so a budget
// between two depths' totals must end the search after the first of them.
TEST(SearchLimitsEndToEnd, NodeBudgetEndsTheSearchWithinOneCheck) {
    Search reference;
    {
        EngineProcess engine;
        ASSERT_TRUE(runSearch(engine, MIDDLEGAME, "go depth 11", reference));
    }
    ASSERT_EQ(reference.completed.size(), 11u);
    // The depths whose next depth costs more than two checks: room for budgets in between.
    int tested = 0;
    for (size_t k = 2; k + 2 < reference.completed.size() && tested < 3; k++) {
        unsigned long long done = reference.completed[k].nodes, next = reference.completed[k + 1].nodes;
        unsigned long long after = reference.completed[k + 2].nodes;
        if (next - done <= 2 * CHECK_INTERVAL || after - next <= 2 * CHECK_INTERVAL) continue;
        tested++;
        struct Budget {
            unsigned long long nodes;
            size_t lastDepthIndex;
        };
        // Just past a depth's total, that depth completes; a check interval short of the next
        // total, the next one cannot.
        const Budget budgets[] = {{done + 1, k}, {next - CHECK_INTERVAL - 1, k}, {next + 1, k + 1}};
        for (const Budget& budget : budgets) {
            EngineProcess engine;
            Search limited;
            std::string go = "go nodes " + std::to_string(budget.nodes);
            ASSERT_TRUE(runSearch(engine, MIDDLEGAME, go, limited)) << go;
            ASSERT_EQ(limited.completed.size(), budget.lastDepthIndex + 1) << go;
            const InfoLine& last = limited.completed.back();
            EXPECT_EQ(last.nodes, reference.completed[budget.lastDepthIndex].nodes) << go;
            EXPECT_LE(last.nodes, budget.nodes + CHECK_INTERVAL) << go;
            EXPECT_EQ(limited.bestMove, last.pv[0]) << go;
        }
    }
    EXPECT_GT(tested, 0) << "no depth of the reference search leaves room for a budget";
}

TEST(SearchLimitsEndToEnd, NodeBudgetAnswersWithSeveralThreads) {
    EngineProcess engine;
    engine.send("setoption name Threads value 3");
    Search search;
    ASSERT_TRUE(runSearch(engine, MIDDLEGAME, "go nodes 10000", search));
    ASSERT_FALSE(search.completed.empty());
    EXPECT_LE(search.completed.back().nodes, 10000 + 3 * CHECK_INTERVAL);
    EXPECT_FALSE(search.bestMove.empty());
}

TEST(SearchLimitsEndToEnd, MateLimitStopsAtAProvenMate) {
    int tested = 0;
    EngineProcess engine;
    for (const MateCase& c : readMateCases()) {
        if (c.mate != 1 && c.mate != 2) continue;
        tested++;
        engine.send("ucinewgame");
        Search search;
        ASSERT_TRUE(runSearch(engine, c.fen, "go mate 2", search)) << c.fen;
        ASSERT_FALSE(search.completed.empty()) << c.fen;
        const InfoLine& last = search.completed.back();
        EXPECT_TRUE(last.mate) << c.fen;
        EXPECT_EQ(last.score, c.mate) << c.fen;
        EXPECT_EQ(search.bestMove, last.pv[0]) << c.fen;
        // No earlier depth had proven it, or the search would have stopped there.
        for (size_t i = 0; i + 1 < search.completed.size(); i++)
            EXPECT_FALSE(search.completed[i].mate && search.completed[i].score > 0 && search.completed[i].score <= 2)
                << c.fen;
    }
    EXPECT_GE(tested, 3);
}

TEST(SearchLimitsEndToEnd, MateLimitWithOtherLimitsEndsAtTheFirst) {
    const MateCase* mateInThree = nullptr;
    std::vector<MateCase> cases = readMateCases();
    for (const MateCase& c : cases)
        if (c.mate == 3 && !mateInThree) mateInThree = &c;
    ASSERT_NE(mateInThree, nullptr);
    EngineProcess engine;
    // No mate in one exists: the depth limit ends the search.
    Search search;
    ASSERT_TRUE(runSearch(engine, mateInThree->fen, "go mate 1 depth 5", search));
    ASSERT_EQ(search.completed.size(), 5u);
    // A mate in three is found before depth 30.
    engine.send("ucinewgame");
    ASSERT_TRUE(runSearch(engine, mateInThree->fen, "go depth 30 mate 3", search));
    ASSERT_FALSE(search.completed.empty());
    EXPECT_LT(search.completed.back().depth, 30);
    EXPECT_TRUE(search.completed.back().mate);
    EXPECT_LE(search.completed.back().score, 3);
    EXPECT_GT(search.completed.back().score, 0);
}

TEST(SearchLimitsEndToEnd, MateLimitAloneSearchesUntilStop) {
    EngineProcess engine;
    engine.send("position startpos");
    engine.send("go mate 1");
    std::string line;
    // No clock is a zero clock for a plain go; a mate search is not bound by it.
    EXPECT_FALSE(engine.waitFor("bestmove", line, 500));
    engine.send("stop");
    EXPECT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS));
}

struct SearchMovesCase {
    const char* what;
    const char* fen;
    const char* list;
    std::vector<std::string> allowed;
    int multiPV;
};

// Every line the search shows and the move it answers come from the list.
TEST(SearchLimitsEndToEnd, SearchMovesNeverAnswersAnotherMove) {
    const SearchMovesCase cases[] = {
        {"a list of one", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a2a3", {"a2a3"}, 1},
        {"the mate in one left out", "4QR2/2k5/8/2B5/2PK2p1/2P5/P7/8 w - - 8 31", "e8e7 c5b6 d4e5",
         {"e8e7", "c5b6", "d4e5"}, 1},
        {"the free queen left alone", "rnb1kbnr/pppp1ppp/8/4p1q1/3P4/2N5/PPP1PPPP/R1BQKBNR w KQkq - 0 1",
         "g1f3 e2e4 a2a4", {"g1f3", "e2e4", "a2a4"}, 1},
        {"illegal and unknown words skipped", MIDDLEGAME, "zz e2e4 f6e4 a8a1 b7b6 f6e4", {"f6e4", "b7b6"}, 1},
        {"more lines asked than listed", MIDDLEGAME, "b7b6 h7h6", {"b7b6", "h7h6"}, 4},
        {"no legal move at all", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "", {}, 1},
    };
    EngineProcess engine;
    for (const SearchMovesCase& c : cases) {
        engine.send("setoption name MultiPV value " + std::to_string(c.multiPV));
        engine.send("ucinewgame");
        Search search;
        ASSERT_TRUE(runSearch(engine, c.fen, std::string("go depth 8 searchmoves ") + c.list, search)) << c.what;
        if (c.allowed.empty()) {
            EXPECT_EQ(search.bestMove, "0000") << c.what;
            continue;
        }
        ASSERT_FALSE(search.completed.empty()) << c.what;
        std::map<int, int> linesAtDepth;
        for (const InfoLine& info : search.completed) {
            linesAtDepth[info.depth]++;
            ASSERT_FALSE(info.pv.empty()) << c.what;
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), info.pv[0]), c.allowed.end())
                << c.what << ": depth " << info.depth << " shows " << info.pv[0];
        }
        for (const auto& [depth, lines] : linesAtDepth)
            EXPECT_EQ(lines, std::min<int>(c.multiPV, static_cast<int>(c.allowed.size()))) << c.what << " depth " << depth;
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), search.bestMove), c.allowed.end())
            << c.what << ": answered " << search.bestMove;
    }
}

TEST(SearchLimitsEndToEnd, SearchMovesWithANodeBudgetAndStop) {
    EngineProcess engine;
    Search search;
    ASSERT_TRUE(runSearch(engine, MIDDLEGAME, "go searchmoves h7h6 nodes 20000", search));
    EXPECT_EQ(search.bestMove, "h7h6");
    // Stopped at once, before any depth completes, the answer is still the listed move.
    engine.send("position startpos");
    engine.send("go infinite searchmoves h2h4");
    engine.send("stop");
    std::string line;
    ASSERT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS));
    EXPECT_EQ(line.substr(0, 13), "bestmove h2h4");
}

// In a game the tablebases would answer with the winning move at once; the listed moves are
// searched, in a game and in analysis.
TEST(SearchLimitsEndToEnd, SearchMovesInATablebasePosition) {
    EngineProcess engine;
    engine.send("setoption name SyzygyPath value " + threeFourPieceDir());
    Search search;
    const char* const queenEnding = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";
    ASSERT_TRUE(runSearch(engine, queenEnding, "go wtime 10000 btime 10000", search));
    ASSERT_EQ(search.completed.size(), 1u) << "the tablebase step did not answer";
    const std::string tablebaseMove = search.bestMove;
    const std::string other = tablebaseMove == "a1a2" ? "b1b2" : "a1a2";
    for (const char* go : {"go depth 6 searchmoves ", "go wtime 10000 btime 10000 searchmoves "}) {
        ASSERT_TRUE(runSearch(engine, queenEnding, go + other, search));
        EXPECT_EQ(search.bestMove, other) << go;
        ASSERT_FALSE(search.completed.empty());
        for (const InfoLine& info : search.completed) EXPECT_EQ(info.pv[0], other) << go << "depth " << info.depth;
    }
}

}  // namespace
