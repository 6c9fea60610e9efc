// Forced mates searched by the real program: the mating side reports a mate no longer than the
// known one along a line that mates; the mated side reports a negative mate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "support/mate_cases.h"
#include "uci/search_info_line.h"

namespace {

// Why the info line does not yet show the expected mate, or "" when it does.
std::string mateProblem(const MateCase& c, const InfoLine& info) {
    if (info.bounded) return "bound only";
    if (!info.mate) return "no mate score";
    if (c.mate < 0) return info.score < 0 ? "" : "mate for the mated side";
    if (info.score <= 0 || info.score > c.mate) return "mate " + std::to_string(info.score);
    Board board;
    boardFromFEN(board, c.fen.c_str(), 0);
    if (!playMoves(board, info.pv)) return "illegal move in the line";
    return isCheckmate(board) ? "" : "line does not end in mate";
}

// A mated side may see a shorter mate at one depth and lose it at the next, so its search runs
// until it shows the known distance and is then stopped; a mating side's search ends by itself.
bool settled(const MateCase& c, const InfoLine& info) {
    return c.mate < 0 && info.score == c.mate && mateProblem(c, info).empty();
}

// A mating side searches with "go mate": a deeper depth may report a longer mate than the one
// just proven (the shorter line reduced away below a move the table already knows mates), so a
// search stopped from outside would end on whichever depth the stop happened to meet. The mate
// limit ends the search on the first depth that proves a mate short enough.
std::string goCommand(const MateCase& c) {
    return c.mate > 0 ? "go mate " + std::to_string(c.mate) : "go infinite";
}

// Each search ends within 10 seconds of the release program's search. Most take well under one;
// a mated side far behind may show its exact distance only many depths after its score has gone
// past -30 pawns (one case here needs depth 16, about 4 seconds, with the built-in net).
constexpr int SEARCH_LIMIT_MS = 10000 * SEARCH_WAIT_FACTOR;

TEST(SearchEndToEnd, ForcedMates) {
    std::vector<MateCase> cases = readMateCases();
    ASSERT_FALSE(cases.empty());
    EngineProcess engine;
    for (const MateCase& c : cases) {
        engine.send("ucinewgame");
        engine.send("position fen " + c.fen);
        engine.send(goCommand(c));
        double deadline = steadyMilliseconds() + SEARCH_LIMIT_MS;
        std::string line;
        InfoLine info, last;
        bool any = false, ended = false;
        while (engine.readLine(line, static_cast<int>(deadline - steadyMilliseconds()) + 1)) {
            if (line.rfind("bestmove", 0) == 0) {
                ended = true;
                break;
            }
            if (!parseInfoLine(line, info) || info.bounded) continue;
            last = info;
            any = true;
            if (settled(c, last)) break;
        }
        std::vector<std::string> seen;
        if (!ended) {
            engine.send("stop");
            ASSERT_TRUE(engine.waitFor("bestmove", line, 10000, &seen)) << c.fen;
        }
        // What the engine reports is its last completed depth.
        for (const std::string& later : seen)
            if (parseInfoLine(later, info) && !info.bounded) last = info;
        ASSERT_TRUE(any) << c.fen;
        EXPECT_EQ(mateProblem(c, last), "") << c.fen << " (mate " << c.mate << ")";
        ASSERT_FALSE(last.pv.empty()) << c.fen;
        EXPECT_EQ(line.substr(9, last.pv[0].size()), last.pv[0]) << c.fen;
    }
}

}  // namespace
