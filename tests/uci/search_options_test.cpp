// The search options on the real program: their replies, and a search that still runs after
// values outside the advertised ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci/engine_process.h"

namespace {

struct OptionCase {
    const char* line;
    const char* reply;
};

TEST(SearchOptions, RepliesAndSearchesAfterwards) {
    const OptionCase cases[] = {
        {"setoption name Hash value 24", "info string set Hash to 24MB"},
        {"setoption name Hash value 0", "info string set Hash to 0MB"},
        {"setoption name Hash value -7", "info string set Hash to -7MB"},
        {"setoption name Hash value", nullptr},
        {"setoption name Threads value 3", "info string set Threads to 3"},
        {"setoption name Threads value 0", "info string set Threads to 0"},
        {"setoption name Threads value -2", "info string set Threads to -2"},
        {"setoption name MoveOverhead value 30", "info string set MoveOverhead to 30"},
        {"setoption name MoveOverhead value -30", "info string set MoveOverhead to -30"},
        {"setoption name SyzygyProbeDepth value 6", "info string set SyzygyProbeDepth to 6"},
        {"setoption name SyzygyProbeDepth value -1", "info string set SyzygyProbeDepth to 4294967295"},
        {"setoption name SyzygyPath value /no such dir;/nor this",
         "info string set SyzygyPath to /no such dir;/nor this"},
        {"setoption name threads value 2", nullptr},
    };
    EngineProcess engine;
    for (const OptionCase& c : cases) {
        engine.send(c.line);
        engine.send("isready");
        std::string line;
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.waitFor("readyok", line, 10000, &seen)) << c.line;
        seen.pop_back();
        // The tablebase set-up may first say how many tables it found.
        if (!seen.empty() && seen[0].rfind("info string found ", 0) == 0) seen.erase(seen.begin());
        EXPECT_EQ(seen, c.reply ? std::vector<std::string>{c.reply} : std::vector<std::string>{}) << c.line;
        engine.send("position startpos moves e2e4");
        engine.send("go depth 4");
        EXPECT_TRUE(engine.waitFor("bestmove", line, 10000)) << c.line;
        engine.send("ucinewgame");
    }
}

}  // namespace
