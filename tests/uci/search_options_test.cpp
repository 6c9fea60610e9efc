// The search options on the real program: their replies (names in any case, values brought into
// the advertised ranges), and a search that still runs afterwards.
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
        {"setoption name Hash value 0", "info string set Hash to 1MB"},
        {"setoption name Hash value -7", "info string set Hash to 1MB"},
        {"setoption name Hash value", nullptr},
        {"setoption name hash value 64", "info string set Hash to 64MB"},
        {"setoption name Threads value 3", "info string set Threads to 3"},
        {"setoption name Threads value 0", "info string set Threads to 1"},
        {"setoption name Threads value -2", "info string set Threads to 1"},
        {"setoption name MoveOverhead value 30", "info string set MoveOverhead to 30"},
        {"setoption name MoveOverhead value -30", "info string set MoveOverhead to 0"},
        {"setoption name MoveOverhead value 20000", "info string set MoveOverhead to 10000"},
        {"setoption name moveoverhead value 100", "info string set MoveOverhead to 100"},
        {"setoption name SyzygyProbeDepth value 6", "info string set SyzygyProbeDepth to 6"},
        {"setoption name SyzygyProbeDepth value -1", "info string set SyzygyProbeDepth to 0"},
        {"setoption name SyzygyProbeDepth value 200", "info string set SyzygyProbeDepth to 127"},
        {"setoption name SyzygyPath value /no such dir;/nor this",
         "info string set SyzygyPath to /no such dir;/nor this"},
        {"setoption name syzygypath value /no such dir", "info string set SyzygyPath to /no such dir"},
        {"setoption name threads value 2", "info string set Threads to 2"},
        {"setoption name THREADS value 1", "info string set Threads to 1"},
        {"setoption name Clear Hash", nullptr},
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
