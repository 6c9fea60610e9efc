// The benchmark: its output, its argument ranges, a node count that is the same on every run and
// in every build for the network and for the hand-written evaluation, and, in a session, a search
// state of its own that leaves the session's options as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "uci/bench_reader.h"
#include "uci/engine_process.h"
#include "uci/process_threads.h"

namespace {

#if defined(MORVANE_SANITIZED)
const std::string BENCH_DEPTH = "4";
#else
const std::string BENCH_DEPTH = "7";
#endif
constexpr int BENCH_TIMEOUT_MS = 200000;
constexpr int REPLY_TIMEOUT_MS = 20000;
const char* const MIDDLEGAME = "position fen r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";

int countLines(const std::string& output, const std::string& prefix) {
    int count = 0;
    for (size_t at = 0; (at = output.find("\n" + prefix, at)) != std::string::npos; at++) count++;
    return count + (output.compare(0, prefix.size(), prefix) == 0);
}

// The deepest info line of each position tells the depth searched.
int deepestDepth(const std::string& output) {
    int deepest = 0;
    for (size_t at = 0; (at = output.find("info depth ", at)) != std::string::npos; at++)
        deepest = std::max(deepest, std::atoi(output.c_str() + at + 11));
    return deepest;
}

long long nodesOfBench(const std::vector<std::string>& arguments, const std::string& program = MORVANE_ENGINE) {
    return benchNodes(runEngineToEnd(arguments, "", BENCH_TIMEOUT_MS, nullptr, program));
}

TEST(BenchEndToEnd, PrintsEveryPositionAndTheSummary) {
    int status = -1;
    std::string output = runEngineToEnd({"bench", BENCH_DEPTH}, "", BENCH_TIMEOUT_MS, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(countLines(output, "Position #"), 50);
    EXPECT_EQ(output.compare(0, 14, "\nPosition #1: "), 0);
    EXPECT_NE(output.find("\nPosition #50: 2r2b2/5p2/5k2/p1r1pP2/P2pB3/1P3P2/K1P3R1/7R w - - 23 93\n"),
              std::string::npos);
    EXPECT_EQ(countLines(output, "bestmove"), 0);
    EXPECT_EQ(deepestDepth(output), std::stoi(BENCH_DEPTH));
    // The summary ends the output, its figures on lines of their own.
    size_t time = output.find("\nTime  : ");
    ASSERT_NE(time, std::string::npos);
    EXPECT_NE(output.find("ms\nNodes : ", time), std::string::npos);
    size_t nps = output.find("\nNPS   : ", time);
    ASSERT_NE(nps, std::string::npos);
    EXPECT_EQ(output.find('\n', nps + 1), output.size() - 1);
    EXPECT_GT(benchNodes(output), 0);
    EXPECT_GT(benchFigure(output, "NPS"), 0);
}

struct EvaluationCase {
    std::vector<std::string> bench;  // after the depth
    const char* evaluation;
};

// The bench measures the evaluation the engine plays with (the network, unless set otherwise
// first); hce and nnue choose one. Each count is the same on every run and in every build.
TEST(BenchEndToEnd, EachEvaluationCountsTheSameNodesOnEveryRunAndInEveryBuild) {
    const long long network = nodesOfBench({"bench", BENCH_DEPTH, "1", "16", "nnue"});
    const long long handWritten = nodesOfBench({"bench", BENCH_DEPTH, "1", "16", "hce"});
    ASSERT_GT(network, 0);
    ASSERT_GT(handWritten, 0);
    EXPECT_NE(network, handWritten);
    const EvaluationCase cases[] = {
        {{}, "nnue"},
        {{"1", "16"}, "nnue"},
        {{"1", "16", "nnue"}, "nnue"},
        {{"hce"}, "hce"},
        {{"1", "16", "hce"}, "hce"},
    };
    for (const std::string& program : runnableBuildPrograms()) {
        for (const EvaluationCase& c : cases) {
            std::vector<std::string> arguments = {"bench", BENCH_DEPTH};
            arguments.insert(arguments.end(), c.bench.begin(), c.bench.end());
            EXPECT_EQ(nodesOfBench(arguments, program), std::string(c.evaluation) == "hce" ? handWritten : network)
                << program << " bench " << BENCH_DEPTH << " ..." << c.evaluation;
        }
    }
    // The setoption before the bench is a command of its own.
    EXPECT_EQ(nodesOfBench({"setoption name UseNNUE value false", "bench", BENCH_DEPTH}), handWritten);
}

#if !defined(MORVANE_SANITIZED)
TEST(BenchEndToEnd, TheHandWrittenEvaluationsFullBenchKeepsItsCount) {
    EXPECT_EQ(nodesOfBench({"bench", "13", "1", "16", "hce"}), 7549395);
}
#endif

struct ArgumentCase {
    std::vector<std::string> arguments;
    int depth;
};

TEST(BenchEndToEnd, ThreadsAndHashAreBroughtIntoRange) {
    const ArgumentCase cases[] = {
        {{"bench", "1", "0", "0"}, 1},
        {{"bench", "2", "-3", "-1"}, 2},
        {{"bench", "2", "2", "1", "ignored"}, 2},
        {{"bench", "hce", "2"}, 2},
    };
    for (const ArgumentCase& c : cases) {
        int status = -1;
        std::string output = runEngineToEnd(c.arguments, "", BENCH_TIMEOUT_MS, &status);
        EXPECT_EQ(status, 0) << c.arguments[1];
        EXPECT_EQ(countLines(output, "Position #"), 50) << c.arguments[1];
        EXPECT_EQ(deepestDepth(output), c.depth) << c.arguments[1];
        EXPECT_GT(benchNodes(output), 0) << c.arguments[1];
    }
}

// A depth that is not a positive number is answered, and nothing is searched.
TEST(BenchEndToEnd, ADepthThatIsNoPositiveNumberIsNotRun) {
    for (const char* depth : {"0", "-4", "x", "2x"}) {
        int status = -1;
        EXPECT_EQ(runEngineToEnd({"bench", depth, "1", "16"}, "", BENCH_TIMEOUT_MS, &status),
                  std::string("info string bench depth takes a positive number, not ") + depth + "\n");
        EXPECT_EQ(status, 0) << depth;
    }
}

// Lines up to the reply to an isready after `line`, which it returns, the isready's readyok left out.
std::vector<std::string> replyTo(EngineProcess& engine, const std::string& line, int timeoutMs = REPLY_TIMEOUT_MS) {
    engine.send(line);
    engine.send("isready");
    std::string last;
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.waitFor("readyok", last, timeoutMs, &seen)) << line;
    if (!seen.empty()) seen.pop_back();
    return seen;
}

// The score, nodes and hashfull figures of the last info line of a fixed one-thread search, from a
// new game: they depend on the table's size and on the evaluation.
std::string searchFigures(EngineProcess& engine) {
    std::vector<std::string> seen = replyTo(engine, "ucinewgame");
    engine.send(MIDDLEGAME);
    engine.send("go depth 9");
    std::string line;
    EXPECT_TRUE(engine.waitFor("bestmove", line, BENCH_TIMEOUT_MS, &seen));
    auto field = [](const std::string& info, const std::string& from, const std::string& to) {
        size_t start = info.find(from), end = info.find(to, start);
        return start == std::string::npos || end == std::string::npos ? std::string("?") : info.substr(start, end - start);
    };
    for (auto s = seen.rbegin(); s != seen.rend(); ++s)
        if (s->rfind("info depth ", 0) == 0)
            return field(*s, " score ", " time ") + field(*s, " nodes ", " nps ") + field(*s, " hashfull ", " pv ");
    return "";
}

TEST(BenchEndToEnd, InASessionItSearchesOnItsOwnAndLeavesTheOptionsInForce) {
    const long long alone = nodesOfBench({"bench", "3"});
    const long long handWritten = nodesOfBench({"bench", "3", "1", "16", "hce"});
    EngineProcess engine;
    replyTo(engine, "setoption name Hash value 1");
    const std::string before = searchFigures(engine);
    ASSERT_NE(before, "");
    // The bench's own table, pool and evaluation: the same count whatever the session set.
    std::vector<std::string> bench = replyTo(engine, "bench 3 1 16 hce", BENCH_TIMEOUT_MS);
    std::string output;
    for (const std::string& line : bench) output += line + "\n";
    EXPECT_EQ(benchNodes(output), handWritten);
    // The same table size and evaluation as before: the same search.
    EXPECT_EQ(searchFigures(engine), before);

    replyTo(engine, "setoption name Threads value 3");
    const std::set<int> threads = threadIds(engine.pid());
    output.clear();
    for (const std::string& line : replyTo(engine, "bench 3", BENCH_TIMEOUT_MS)) output += line + "\n";
    EXPECT_EQ(benchNodes(output), alone);
    EXPECT_EQ(threadIds(engine.pid()), threads);
}

}  // namespace
