// The network on the real program: the UseNNUE and EvalFile options with their replies, the
// evaluation the engine starts with, their effect on the score and on the table's stored results,
// an engine whose built-in net cannot be read, and the benchmark of a net named before it, the same
// in every build.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "eval/nnue/net_format.h"
#include "eval/nnue/network.h"
#include "uci/bench_reader.h"
#include "uci/engine_process.h"

namespace {

constexpr int REPLY_TIMEOUT_MS = 20000;
constexpr int BENCH_TIMEOUT_MS = 200000;
const char* const POSITION = "position fen r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";

std::string tempPath(const std::string& name) {
    return testing::TempDir() + "morvane_uci_net_" + std::to_string(getpid()) + "_" + name;
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// The built-in net with its output turned around: another valid net.
std::vector<unsigned char> otherNetImage() {
    auto net = std::make_unique<NetWeights>();
    EXPECT_EQ(readNet(DEFAULT_NET_IMAGE, DEFAULT_NET_IMAGE_BYTES, *net), NET_OK);
    for (auto& head : net->outputWeights)
        for (int16_t& w : head) w = static_cast<int16_t>(-w);
    for (int32_t& bias : net->outputBias) bias += 3 * NNUE_QA * NNUE_QB;
    std::vector<unsigned char> image(NNUE_FILE_BYTES);
    writeNet(*net, image.data());
    return image;
}

// The lines an option prints before "readyok".
std::vector<std::string> optionReply(EngineProcess& engine, const std::string& line) {
    engine.send(line);
    engine.send("isready");
    std::string reply;
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.waitFor("readyok", reply, REPLY_TIMEOUT_MS, &seen)) << line;
    if (!seen.empty()) seen.pop_back();
    return seen;
}

// The score text of the depth-1 info line of a search of POSITION ("cp 12"), or "" without one.
std::string searchScore(EngineProcess& engine, const std::string& go) {
    engine.send(POSITION);
    engine.send(go);
    std::string line;
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.waitFor("bestmove", line, REPLY_TIMEOUT_MS, &seen));
    for (const std::string& s : seen) {
        size_t at = s.find(" score ");
        if (s.rfind("info depth 1 ", 0) == 0 && at != std::string::npos)
            return s.substr(at + 7, s.find(" time ") - at - 7);
    }
    return "";
}

// The score of a depth-1 search of POSITION in a new game, so that no table entry of an earlier
// evaluation plays a part.
std::string depthOneScore(EngineProcess& engine) {
    engine.send("ucinewgame");
    return searchScore(engine, "go depth 1");
}

std::vector<std::string> uciReply(EngineProcess& engine) {
    engine.send("uci");
    std::string line;
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.waitFor("uciok", line, REPLY_TIMEOUT_MS, &seen));
    return seen;
}

// The default a reply to "uci" advertises for UseNNUE ("true" or "false"), or "" without one.
std::string advertisedUseNNUE(const std::vector<std::string>& reply) {
    const std::string prefix = "option name UseNNUE type check default ";
    for (const std::string& s : reply)
        if (s.rfind(prefix, 0) == 0) return s.substr(prefix.size());
    return "";
}

std::string advertisedUseNNUE(EngineProcess& engine) { return advertisedUseNNUE(uciReply(engine)); }

TEST(NetOptions, UseNNUEChoosesTheEvaluation) {
    EngineProcess engine;
    const std::string advertised = advertisedUseNNUE(engine);
    ASSERT_TRUE(advertised == "true" || advertised == "false") << advertised;
    const std::string atStart = depthOneScore(engine);
    EXPECT_EQ(optionReply(engine, "setoption name UseNNUE value false"),
              std::vector<std::string>{"info string set UseNNUE to false"});
    const std::string handWritten = depthOneScore(engine);
    ASSERT_NE(handWritten, "");
    EXPECT_EQ(optionReply(engine, "setoption name UseNNUE value true"),
              std::vector<std::string>{"info string set UseNNUE to true"});
    const std::string network = depthOneScore(engine);
    EXPECT_NE(network, "");
    EXPECT_NE(network, handWritten);
    // The engine starts with the evaluation its option advertises.
    EXPECT_EQ(atStart, advertised == "true" ? network : handWritten);
    EXPECT_EQ(optionReply(engine, "setoption name UseNNUE value maybe"),
              std::vector<std::string>{"info string UseNNUE takes true or false, not maybe"});
    EXPECT_EQ(depthOneScore(engine), network);
    EXPECT_EQ(optionReply(engine, "setoption name usennue value FALSE"),
              std::vector<std::string>{"info string set UseNNUE to false"});
    EXPECT_EQ(depthOneScore(engine), handWritten);
}

TEST(NetOptions, EvalFileLoadsANetOrKeepsTheCurrentOne) {
    const std::vector<unsigned char> other = otherNetImage();
    std::vector<unsigned char> corrupt = other;
    corrupt[NNUE_HEADER_BYTES + 77] ^= 1;
    // A net that says it is of the first version (one output head).
    std::vector<unsigned char> versionOne = other;
    versionOne[8] = 1;
    const std::string otherPath = tempPath("other.nnue"), corruptPath = tempPath("corrupt.nnue");
    const std::string missingPath = tempPath("missing.nnue"), versionOnePath = tempPath("version1.nnue");
    writeFile(otherPath, other);
    writeFile(corruptPath, corrupt);
    writeFile(versionOnePath, versionOne);

    EngineProcess engine;
    optionReply(engine, "setoption name UseNNUE value true");
    const std::string builtIn = depthOneScore(engine);
    ASSERT_NE(builtIn, "");

    EXPECT_EQ(optionReply(engine, "setoption name EvalFile value " + missingPath),
              std::vector<std::string>{"info string could not load the net " + missingPath +
                                       " (cannot be read), keeping the current net"});
    EXPECT_EQ(depthOneScore(engine), builtIn);

    EXPECT_EQ(optionReply(engine, "setoption name EvalFile value " + otherPath),
              std::vector<std::string>{"info string set EvalFile to " + otherPath});
    const std::string loaded = depthOneScore(engine);
    EXPECT_NE(loaded, builtIn);

    EXPECT_EQ(optionReply(engine, "setoption name EvalFile value " + corruptPath),
              std::vector<std::string>{"info string could not load the net " + corruptPath +
                                       " (wrong checksum), keeping the current net"});
    EXPECT_EQ(depthOneScore(engine), loaded);
    EXPECT_EQ(optionReply(engine, "setoption name EvalFile value " + versionOnePath),
              std::vector<std::string>{"info string could not load the net " + versionOnePath +
                                       " (wrong header: version 1, not 3 or 4), keeping the current net"});
    EXPECT_EQ(depthOneScore(engine), loaded);

    EXPECT_EQ(optionReply(engine, "setoption name EvalFile value <empty>"),
              std::vector<std::string>{"info string set EvalFile to <empty>"});
    EXPECT_EQ(depthOneScore(engine), builtIn);
    std::remove(otherPath.c_str());
    std::remove(corruptPath.c_str());
    std::remove(versionOnePath.c_str());
}

// A deeper search fills the table with one evaluator's results; after the switch to another, a
// depth-1 search (with fresh histories from a new pool, but the table as the switch left it)
// scores as one in a new game does.
TEST(NetOptions, ASwitchOfEvaluatorForgetsTheOtherOnesStoredResults) {
    const std::string otherPath = tempPath("switch.nnue");
    writeFile(otherPath, otherNetImage());
    struct Case {
        const char* before;
        std::string change;
    };
    const Case cases[] = {
        {"setoption name UseNNUE value false", "setoption name UseNNUE value true"},
        {"setoption name UseNNUE value true", "setoption name UseNNUE value false"},
        {"setoption name UseNNUE value true", "setoption name EvalFile value " + otherPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        EngineProcess engine;
        optionReply(engine, c.before);
        engine.send("ucinewgame");
        searchScore(engine, "go depth 8");
        ASSERT_EQ(optionReply(engine, c.change).size(), 1u);
        optionReply(engine, "setoption name Threads value 1");
        const std::string afterSwitch = searchScore(engine, "go depth 1");
        ASSERT_NE(afterSwitch, "");
        EXPECT_EQ(afterSwitch, depthOneScore(engine));
    }
    std::remove(otherPath.c_str());
}

// The engine linked with a built-in net it cannot read says so when asked "uci", advertises and
// uses the hand-written evaluation instead of a net that scores every position 0, refuses the net
// until a file brings one, and then plays with that.
TEST(NetOptions, AnUnreadableBuiltInNetIsReportedAndTheHandWrittenEvaluationPlays) {
    EngineProcess reference;
    optionReply(reference, "setoption name UseNNUE value false");
    const std::string handWritten = depthOneScore(reference);
    optionReply(reference, "setoption name UseNNUE value true");
    const std::string builtIn = depthOneScore(reference);
    ASSERT_NE(handWritten, "");
    ASSERT_NE(builtIn, handWritten);

    EngineProcess damaged({}, MORVANE_DAMAGED_NET_ENGINE);
    const std::vector<std::string> reply = uciReply(damaged);
    EXPECT_NE(std::find(reply.begin(), reply.end(),
                        "info string the built-in net cannot be read (wrong header): the hand-written evaluation is used"),
              reply.end());
    EXPECT_EQ(advertisedUseNNUE(reply), "false");
    EXPECT_EQ(depthOneScore(damaged), handWritten);

    EXPECT_EQ(optionReply(damaged, "setoption name UseNNUE value true"),
              std::vector<std::string>{"info string no net could be read, keeping the hand-written evaluation"});
    EXPECT_EQ(depthOneScore(damaged), handWritten);
    EXPECT_EQ(optionReply(damaged, "setoption name EvalFile value <empty>"),
              std::vector<std::string>{
                  "info string the built-in net cannot be read (wrong header), keeping the hand-written evaluation"});
    damaged.send(POSITION);
    damaged.send("eval");
    std::string line;
    EXPECT_TRUE(damaged.waitFor("Network", line, REPLY_TIMEOUT_MS));
    EXPECT_EQ(line, "Network: no net could be read (the search uses the evaluation above)");

    // A file with the net this build was made with brings the net back.
    const std::string path = tempPath("built-in.nnue");
    writeFile(path, std::vector<unsigned char>(DEFAULT_NET_IMAGE, DEFAULT_NET_IMAGE + DEFAULT_NET_IMAGE_BYTES));
    EXPECT_EQ(optionReply(damaged, "setoption name EvalFile value " + path),
              std::vector<std::string>{"info string set EvalFile to " + path});
    EXPECT_EQ(optionReply(damaged, "setoption name UseNNUE value true"),
              std::vector<std::string>{"info string set UseNNUE to true"});
    EXPECT_EQ(depthOneScore(damaged), builtIn);
    EXPECT_EQ(optionReply(damaged, "setoption name EvalFile value <empty>"),
              std::vector<std::string>{
                  "info string the built-in net cannot be read (wrong header), keeping the current net"});
    EXPECT_EQ(depthOneScore(damaged), builtIn);
    std::remove(path.c_str());
}

// The net named before the bench is the net it measures, as a testing framework runs it
// ("setoption name EvalFile value NET" bench quit), the same in every build and in a session.
TEST(NetOptions, TheBenchMeasuresTheNetNamedBeforeIt) {
#if defined(MORVANE_SANITIZED)
    const std::string depth = "3";
#else
    const std::string depth = "6";
#endif
    const std::string path = tempPath("bench.nnue");
    writeFile(path, otherNetImage());
    const std::vector<std::string> arguments = {"setoption name EvalFile value " + path, "bench", depth, "quit"};
    int status = -1;
    const long long other = benchNodes(runEngineToEnd(arguments, "", BENCH_TIMEOUT_MS, &status));
    EXPECT_EQ(status, 0);
    ASSERT_GT(other, 0);
    EXPECT_NE(benchNodes(runEngineToEnd({"bench", depth}, "", BENCH_TIMEOUT_MS)), other);
    for (const std::string& program : runnableBuildPrograms())
        EXPECT_EQ(benchNodes(runEngineToEnd(arguments, "", BENCH_TIMEOUT_MS, nullptr, program)), other) << program;
    const std::string session = "setoption name EvalFile value " + path + "\nbench " + depth + "\nquit\n";
    EXPECT_EQ(benchNodes(runEngineToEnd({}, session, BENCH_TIMEOUT_MS)), other);
    std::remove(path.c_str());
}

TEST(NetOptions, WithoutANetTheBenchOfTheNetSaysSoAndMeasuresTheHandWrittenEvaluation) {
    const std::string output = runEngineToEnd({"bench", "2", "1", "16", "nnue"}, "", BENCH_TIMEOUT_MS, nullptr,
                                              MORVANE_DAMAGED_NET_ENGINE);
    EXPECT_EQ(output.rfind("info string no net could be read, the bench measures the hand-written evaluation\n", 0), 0u);
    EXPECT_EQ(benchNodes(output), benchNodes(runEngineToEnd({"bench", "2", "1", "16", "hce"}, "", BENCH_TIMEOUT_MS)));
}

}  // namespace
