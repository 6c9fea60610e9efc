// The search options on the real program: their replies (names in any case, values brought into
// the advertised ranges), a search that still runs afterwards, and the tablebase piece limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_data.h"
#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

struct OptionCase {
    const char* line;
    std::vector<std::string> reply;
};

TEST(SearchOptions, RepliesAndSearchesAfterwards) {
    const OptionCase cases[] = {
        {"setoption name Hash value 24", {"info string set Hash to 24MB"}},
        {"setoption name Hash value 0", {"info string set Hash to 1MB"}},
        {"setoption name Hash value -7", {"info string set Hash to 1MB"}},
        {"setoption name Hash value", {"info string Hash needs a number"}},
        {"setoption name hash value 64", {"info string set Hash to 64MB"}},
        {"setoption name Threads value 3", {"info string set Threads to 3"}},
        {"setoption name Threads value 0", {"info string set Threads to 1"}},
        {"setoption name Threads value -2", {"info string set Threads to 1"}},
        {"setoption name MoveOverhead value 30", {"info string set MoveOverhead to 30"}},
        {"setoption name MoveOverhead value -30", {"info string set MoveOverhead to 0"}},
        {"setoption name MoveOverhead value 20000", {"info string set MoveOverhead to 10000"}},
        {"setoption name moveoverhead value 100", {"info string set MoveOverhead to 100"}},
        {"setoption name SyzygyProbeDepth value 6", {"info string set SyzygyProbeDepth to 6"}},
        {"setoption name SyzygyProbeDepth value -1", {"info string set SyzygyProbeDepth to 0"}},
        {"setoption name SyzygyProbeDepth value 200", {"info string set SyzygyProbeDepth to 127"}},
        {"setoption name SyzygyProbeLimit value 5", {"info string set SyzygyProbeLimit to 5"}},
        {"setoption name SyzygyProbeLimit value 8", {"info string set SyzygyProbeLimit to 7"}},
        {"setoption name Syzygy50MoveRule value false", {"info string set Syzygy50MoveRule to false"}},
        // Each entry that is no folder is named.
        {"setoption name SyzygyPath value /no such dir;/nor this",
         {"info string SyzygyPath folder /no such dir does not exist",
          "info string SyzygyPath folder /nor this does not exist",
          "info string set SyzygyPath to /no such dir;/nor this"}},
        {"setoption name syzygypath value /no such dir",
         {"info string SyzygyPath folder /no such dir does not exist", "info string set SyzygyPath to /no such dir"}},
        {"setoption name threads value 2", {"info string set Threads to 2"}},
        {"setoption name THREADS value 1", {"info string set Threads to 1"}},
        {"setoption name Clear Hash", {}},
    };
    EngineProcess engine;
    for (const OptionCase& c : cases) {
        engine.send(c.line);
        engine.send("isready");
        std::string line;
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.waitFor("readyok", line, 10000, &seen)) << c.line;
        seen.pop_back();
        // The tablebase set-up may say how many tables it found.
        std::erase_if(seen, [](const std::string& text) { return text.rfind("info string found ", 0) == 0; });
        EXPECT_EQ(seen, c.reply) << c.line;
        engine.send("position startpos moves e2e4");
        engine.send("go depth 4");
        EXPECT_TRUE(engine.waitFor("bestmove", line, 10000)) << c.line;
        engine.send("ucinewgame");
    }
}

// With the tables of up to four pieces, a KQvKR position: the root step answers under the default
// limit; a limit of 3 leaves the root to the search, which still probes the 3-piece positions after
// a capture; a limit of 2 leaves the search to itself.
TEST(SearchOptions, SyzygyProbeLimitBoundsWhatIsProbed) {
    struct Case {
        const char* limit;
        bool rootStep;
        bool tbhits;
    };
    for (const Case c : {Case{"7", true, true}, Case{"3", false, true}, Case{"2", false, false}}) {
        SCOPED_TRACE(c.limit);
        EngineProcess engine;
        engine.send("setoption name SyzygyPath value " + threeFourPieceDir());
        engine.send(std::string("setoption name SyzygyProbeLimit value ") + c.limit);
        engine.send("position fen 8/8/8/3k4/8/8/1r6/KQ6 w - - 0 1");
        // A game's clock, where the root step answers when it may.
        engine.send("go wtime 2000 btime 2000");
        std::string line;
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS, &seen));
        bool rootStep = false;
        unsigned long long tbhits = 0;
        for (const std::string& text : seen) {
            rootStep |= text.rfind("info depth 127 ", 0) == 0;
            const size_t at = text.find(" tbhits ");
            if (text.rfind("info depth ", 0) == 0 && at != std::string::npos)
                tbhits = std::max(tbhits, std::stoull(text.substr(at + 8)));
        }
        EXPECT_EQ(rootStep, c.rootStep);
        EXPECT_EQ(tbhits > 0, c.tbhits);
    }
}

}  // namespace
