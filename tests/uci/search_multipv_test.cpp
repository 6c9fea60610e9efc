// MultiPV on the real program: every depth prints each line once, with distinct first moves.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

// Runs fixed-depth searches in one engine process and groups the exact info lines by depth, then
// checks each depth's group for its size, numbering and first moves. The process is shared, so
// every case sets MultiPV again before its own search. The last check ties the answered move to
// the deepest first line.
struct MultiPVCase {
    const char* position;
    int option;
    int lines;  // lines expected at each depth
};

TEST(SearchEndToEnd, MultiPVLinesPerDepth) {
    const MultiPVCase cases[] = {
        {"position startpos", 3, 3},
        {"position fen r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10", 3, 3},
        // Fewer legal moves than lines asked for: one line for each move.
        {"position fen 7k/8/8/8/8/8/8/K6r w - - 0 1", 10, 2},
        {"position fen 7k/8/8/8/8/8/8/K7 w - - 0 1", 256, 3},
    };
    constexpr int DEPTH = 6;
    EngineProcess engine;
    for (const MultiPVCase& c : cases) {
        engine.send("setoption name MultiPV value " + std::to_string(c.option));
        engine.send(c.position);
        engine.send("go depth " + std::to_string(DEPTH));
        std::vector<std::string> seen;
        std::string line;
        ASSERT_TRUE(engine.waitFor("bestmove", line, 20000, &seen)) << c.position;
        std::map<int, std::vector<InfoLine>> byDepth;
        for (const std::string& text : seen) {
            InfoLine info;
            // A bound line would add an extra entry to its depth and break the count.
            if (parseInfoLine(text, info) && !info.bounded) byDepth[info.depth].push_back(info);
        }
        ASSERT_EQ(byDepth.size(), static_cast<size_t>(DEPTH)) << c.position;
        for (const auto& [depth, lines] : byDepth) {
            // Stops the test before the loop below could index past the end of a short group.
            ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines)) << c.position << " depth " << depth;
            std::set<std::string> firstMoves;
            for (int i = 0; i < c.lines; i++) {
                // Lines must arrive in rank order, numbered from 1.
                EXPECT_EQ(lines[i].multipv, i + 1) << c.position << " depth " << depth;
                ASSERT_FALSE(lines[i].pv.empty());
                firstMoves.insert(lines[i].pv[0]);
            }
            EXPECT_EQ(firstMoves.size(), static_cast<size_t>(c.lines)) << c.position << " depth " << depth;
        }
        // The move starts at index 9, after "bestmove "; comparing only the move's own length
        // ignores a ponder move behind it.
        EXPECT_EQ(line.substr(9, byDepth[DEPTH][0].pv[0].size()), byDepth[DEPTH][0].pv[0]);
    }
}

}  // namespace
