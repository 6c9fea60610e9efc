// Options that the protocol allows to change while a search runs: MoveOverhead and
// SyzygyProbeDepth are written by the command loop at any time, while the running search reads
// the copy of the settings it was given. Under ThreadSanitizer (halting at its first report) this
// also shows that neither is a race.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "loop_end_to_end.h"
#include "support/test_data.h"

namespace {

// A position that reaches the largest tables (four pieces) by one capture, so that the search
// reads the probe depth; the tables are the 3- and 4-piece fixtures.
const char* const NEAR_TABLES = "position fen 8/8/4k3/3r4/8/2B1N3/4K3/8 w - - 0 1";

void setOptions(EngineProcess& engine, int round) {
    engine.send("setoption name SyzygyProbeDepth value " + std::to_string(round % 9));
    engine.send("setoption name MoveOverhead value " + std::to_string(10 + round));
}

TEST(OptionsDuringSearch, MoveOverheadAndProbeDepthChangeWhileSearching) {
    // A sanitizer build of the engine stops at its first report instead of carrying on.
    setenv("TSAN_OPTIONS", "halt_on_error=1", 0);
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    std::string line;
    engine.send("setoption name SyzygyPath value " + threeFourPieceDir());
    ASSERT_TRUE(engine.waitFor("info string set SyzygyPath", line, REPLY_TIMEOUT_MS));
    engine.send(NEAR_TABLES);

    // An infinite search with the options set again and again under it.
    engine.send("go infinite");
    for (int round = 0; round < 20; round++) setOptions(engine, round);
    engine.send("isready");
    ASSERT_TRUE(engine.waitFor("readyok", line, REPLY_TIMEOUT_MS));
    engine.send("stop");
    ASSERT_TRUE(engine.waitFor("bestmove", line, REPLY_TIMEOUT_MS));

    // Searches on the clock read the overhead as they start, while it is being set.
    for (int round = 0; round < 3; round++) {
        engine.send("go wtime 2000 btime 2000");
        setOptions(engine, round);
        ASSERT_TRUE(engine.waitFor("bestmove", line, REPLY_TIMEOUT_MS)) << "round " << round;
    }
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(REPLY_TIMEOUT_MS), 0);
}

}  // namespace
