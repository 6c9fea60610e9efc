// The benchmark from the command line: its output, its argument ranges, and a node count that is
// the same on every run and in every build.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "uci/engine_process.h"

namespace {

#if defined(MORVANE_SANITIZED)
const std::string BENCH_DEPTH = "5";
#else
const std::string BENCH_DEPTH = "7";
#endif
constexpr int BENCH_TIMEOUT_MS = 100000;

int countLines(const std::string& output, const std::string& prefix) {
    int count = 0;
    for (size_t at = 0; (at = output.find("\n" + prefix, at)) != std::string::npos; at++) count++;
    return count + (output.compare(0, prefix.size(), prefix) == 0);
}

// The figure after "Nodes : ", or "" when the line is missing.
std::string nodesOf(const std::string& output) {
    size_t at = output.find("\nNodes : ");
    if (at == std::string::npos) return "";
    at += 9;
    return output.substr(at, output.find('\n', at) - at);
}

// The deepest info line of each position tells the depth searched.
int deepestDepth(const std::string& output) {
    int deepest = 0;
    for (size_t at = 0; (at = output.find("info depth ", at)) != std::string::npos; at++)
        deepest = std::max(deepest, std::atoi(output.c_str() + at + 11));
    return deepest;
}

bool processorRuns(const std::string& program) {
    __builtin_cpu_init();
    if (program.find("-pext") != std::string::npos) return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    if (program.find("-popcnt") != std::string::npos) return __builtin_cpu_supports("popcnt");
    return true;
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
    size_t time = output.find("\nTime  : ");
    ASSERT_NE(time, std::string::npos);
    EXPECT_NE(output.find("ms\nNodes : ", time), std::string::npos);
    EXPECT_NE(output.find("\nNPS   : ", time), std::string::npos);
    EXPECT_NE(nodesOf(output), "0");
}

TEST(BenchEndToEnd, SameNodesOnEveryRunAndInEveryBuild) {
    std::string first = nodesOf(runEngineToEnd({"bench", BENCH_DEPTH}, "", BENCH_TIMEOUT_MS));
    ASSERT_NE(first, "");
    EXPECT_EQ(nodesOf(runEngineToEnd({"bench", BENCH_DEPTH, "1", "16"}, "", BENCH_TIMEOUT_MS)), first);
    // The other builds sit beside this one's program.
    std::string engine = MORVANE_ENGINE;
    std::string directory = engine.substr(0, engine.rfind('/') + 1);
    for (const char* name : {"morvane", "morvane-popcnt", "morvane-pext"}) {
        std::string program = directory + name;
        if (program == engine || access(program.c_str(), X_OK) != 0 || !processorRuns(program)) continue;
        EXPECT_EQ(nodesOf(runEngineToEnd({"bench", BENCH_DEPTH}, "", BENCH_TIMEOUT_MS, nullptr, program)), first)
            << name;
    }
}

struct ArgumentCase {
    std::vector<std::string> arguments;
    int depth;
};

TEST(BenchEndToEnd, ArgumentsAreBroughtIntoRange) {
    const ArgumentCase cases[] = {
        {{"bench", "0"}, 1},
        {{"bench", "-4", "0", "0"}, 1},
        {{"bench", "x", "-3", "-1"}, 1},
        {{"bench", "2", "2", "1", "ignored"}, 2},
    };
    for (const ArgumentCase& c : cases) {
        int status = -1;
        std::string output = runEngineToEnd(c.arguments, "", BENCH_TIMEOUT_MS, &status);
        EXPECT_EQ(status, 0) << c.arguments[1];
        EXPECT_EQ(countLines(output, "Position #"), 50) << c.arguments[1];
        EXPECT_EQ(deepestDepth(output), c.depth) << c.arguments[1];
        EXPECT_NE(nodesOf(output), "") << c.arguments[1];
    }
}

TEST(BenchEndToEnd, OtherFirstArgumentsStartTheCommandLoop) {
    std::string output = runEngineToEnd({"benchmark", "3"}, "isready\n", BENCH_TIMEOUT_MS);
    EXPECT_EQ(output, "readyok\n");
}

}  // namespace
