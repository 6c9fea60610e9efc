// The tunables command in every program, and the search's tunable values as options in the program
// of tuning runs only.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "search/tunables.h"
#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

// Limit for one whole reply; reaching it fails the test.
constexpr int REPLY_MS = 20000;

// Every line up to (without) "uciok" or "readyok", after sending `lines` and a closing command.
std::vector<std::string> replyLines(EngineProcess& engine, const std::string& lines, const std::string& closing) {
    // With "isready" as the closing command, `lines` must not contain another isready: its readyok
    // would end the reading early and leave the second one for the next call.
    engine.send(lines);
    engine.send(closing);
    std::vector<std::string> seen;
    std::string line;
    EXPECT_TRUE(engine.waitFor(closing == "uci" ? "uciok" : "readyok", line, REPLY_MS, &seen)) << lines;
    // The last line collected is the closing uciok or readyok itself.
    if (!seen.empty()) seen.pop_back();
    return seen;
}

bool namesATunable(const std::string& line) {
    // The spaces on both sides keep a name from matching inside a longer word.
    for (const Tunable& t : Tunables)
        if (line.find(std::string(" ") + t.name + " ") != std::string::npos) return true;
    return false;
}

std::string optionLine(const Tunable& t, int value) {
    // Compared with the program's line as a whole, so spacing and order matter. `value` is the one
    // now in use, which the program prints as the default even after a setoption.
    return "option name " + std::string(t.name) + " type spin default " + std::to_string(value) + " min " +
           std::to_string(t.min) + " max " + std::to_string(t.max);
}

unsigned long long nodesOfDepth9(EngineProcess& engine) {
    // Clears what earlier searches left behind, so that equal node counts can stand for equal
    // searches.
    engine.send("ucinewgame");
    engine.send("position fen r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10");
    engine.send("go depth 9");
    std::vector<std::string> seen;
    std::string line;
    EXPECT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS, &seen));
    unsigned long long nodes = 0;
    for (const std::string& text : seen) {
        InfoLine info;
        // The last line without a bounded score wins; if there is none, the result is 0.
        if (parseInfoLine(text, info) && !info.bounded) nodes = info.nodes;
    }
    return nodes;
}

// Before any value is set, the values in force are the table's.
TEST(TunablesCommand, PrintsTheTableOneLineAValue) {
    EngineProcess engine;
    std::vector<std::string> lines = replyLines(engine, "tunables", "isready");
    // An assertion, because the loop indexes `lines` by table position; line and entry must also
    // agree in order.
    ASSERT_EQ(lines.size(), static_cast<size_t>(TUNABLE_COUNT));
    for (int id = 0; id < TUNABLE_COUNT; id++) {
        const Tunable& t = Tunables[id];
        std::istringstream words(lines[id]);
        std::string name, rest;
        int net, handWritten, min, max, step;
        ASSERT_TRUE(words >> name >> net >> handWritten >> min >> max >> step) << lines[id];
        // A seventh word on the line would be an error.
        EXPECT_FALSE(words >> rest) << lines[id];
        EXPECT_EQ(name, t.name);
        EXPECT_EQ(net, t.net) << t.name;
        EXPECT_EQ(handWritten, t.handWritten) << t.name;
        EXPECT_EQ(min, t.min) << t.name;
        EXPECT_EQ(max, t.max) << t.name;
        EXPECT_EQ(step, t.step) << t.name;
    }
}

TEST(TunableOptions, TheNormalProgramOffersNone) {
    EngineProcess engine;
    for (const std::string& line : replyLines(engine, "isready", "uci")) EXPECT_FALSE(namesATunable(line)) << line;
    const unsigned long long nodes = nodesOfDepth9(engine);
    // Setting one is refused as an unknown option, and the search does not change.
    EXPECT_EQ(replyLines(engine, "setoption name LmrDivisor value 150", "isready"),
              std::vector<std::string>{"info string no option named LmrDivisor"});
    EXPECT_EQ(nodesOfDepth9(engine), nodes);
}

#ifdef MORVANE_TUNABLE_ENGINE
TEST(TunableOptions, TheTuningProgramOffersEachForTheEvaluatorInUse) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("bmi2")) GTEST_SKIP() << "the tuning program is the PEXT build";
    EngineProcess normal;
    EngineProcess engine({}, MORVANE_TUNABLE_ENGINE);
    ASSERT_TRUE(engine.started());
    std::vector<std::string> reply = replyLines(engine, "isready", "uci");
    for (const Tunable& t : Tunables)
        EXPECT_NE(std::find(reply.begin(), reply.end(), optionLine(t, t.net)), reply.end()) << t.name;

    // Until a value is set, it searches as the normal program does.
    const unsigned long long nodes = nodesOfDepth9(engine);
    EXPECT_EQ(nodesOfDepth9(normal), nodes);

    // Names in any case; values brought inside the range; the set of the evaluator in use.
    const Tunable& lmr = Tunables[LMR_DIVISOR];
    EXPECT_EQ(replyLines(engine, "setoption name lmrdivisor value 1", "isready"),
              std::vector<std::string>{"info string set LmrDivisor to " + std::to_string(lmr.min)});
    EXPECT_NE(nodesOfDepth9(engine), nodes);
    replyLines(engine, "setoption name UseNNUE value false", "isready");
    reply = replyLines(engine, "isready", "uci");
    EXPECT_NE(std::find(reply.begin(), reply.end(), optionLine(lmr, lmr.handWritten)), reply.end());
    EXPECT_EQ(nodesOfDepth9(engine), (replyLines(normal, "setoption name UseNNUE value false", "isready"),
                                      nodesOfDepth9(normal)));
    replyLines(engine, "setoption name UseNNUE value true", "isready");
    reply = replyLines(engine, "isready", "uci");
    EXPECT_NE(std::find(reply.begin(), reply.end(), optionLine(lmr, lmr.min)), reply.end());
    // The tunables command shows both sets as they stand: the net's value set, the other's kept.
    reply = replyLines(engine, "tunables", "isready");
    ASSERT_EQ(reply.size(), static_cast<size_t>(TUNABLE_COUNT));
    EXPECT_EQ(reply[LMR_DIVISOR], std::string(lmr.name) + " " + std::to_string(lmr.min) + " " +
                                      std::to_string(lmr.handWritten) + " " + std::to_string(lmr.min) + " " +
                                      std::to_string(lmr.max) + " " + std::to_string(lmr.step));
    // A value that is missing or no number is refused, and the value stays.
    EXPECT_EQ(replyLines(engine, "setoption name LmrDivisor", "isready"),
              std::vector<std::string>{"info string LmrDivisor needs a number"});
    EXPECT_EQ(replyLines(engine, "setoption name LmrDivisor value abc", "isready"),
              std::vector<std::string>{"info string LmrDivisor takes a number, not abc"});
    reply = replyLines(engine, "isready", "uci");
    EXPECT_NE(std::find(reply.begin(), reply.end(), optionLine(lmr, lmr.min)), reply.end());
}
#endif

}  // namespace
