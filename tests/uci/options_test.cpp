// Options set in any case take effect as their canonical names do, and the Clear Hash button
// clears what ucinewgame clears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

std::vector<InfoLine> searchLines(EngineProcess& engine, const std::string& position, const std::string& go) {
    engine.send(position);
    engine.send(go);
    std::vector<std::string> seen;
    std::string line;
    EXPECT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS, &seen)) << go;
    std::vector<InfoLine> lines;
    for (const std::string& text : seen) {
        InfoLine info;
        if (parseInfoLine(text, info) && !info.bounded) lines.push_back(info);
    }
    return lines;
}

TEST(OptionsEndToEnd, NamesInAnyCaseTakeEffect) {
    EngineProcess engine;
    engine.send("setoption name multipv value 2");
    std::vector<InfoLine> lines = searchLines(engine, "position startpos", "go depth 3");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.back().multipv, 2);

    // Chess960 castling text (king takes rook) once the option is on, whatever its case.
    engine.send("setoption name MULTIPV value 1");
    engine.send("setoption name uci_CHESS960 value TRUE");
    engine.send("position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1h1");
    engine.send("print");
    std::string line;
    ASSERT_TRUE(engine.waitFor("4k3/8/8/8/8/8/8/5RK1 b - - 1 1", line, SEARCH_ANSWER_MS));
}

// Nodes of a fixed-depth search of `second` after a search of `first`, with `between` sent in
// between; one thread at a fixed depth searches the same tree from the same tables.
unsigned long long nodesAfter(const char* between) {
    EngineProcess engine;
    searchLines(engine, "position startpos moves e2e4 e7e5 g1f3", "go depth 9");
    if (*between) engine.send(between);
    std::vector<InfoLine> lines =
        searchLines(engine, "position fen r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10",
                    "go depth 9");
    return lines.empty() ? 0 : lines.back().nodes;
}

TEST(OptionsEndToEnd, ClearHashClearsLikeANewGame) {
    const unsigned long long cleared = nodesAfter("ucinewgame");
    ASSERT_GT(cleared, 0u);
    EXPECT_EQ(nodesAfter("setoption name Clear Hash"), cleared);
    EXPECT_EQ(nodesAfter("setoption name clear HASH"), cleared);
    // The test can tell: what the first search learnt changes the second one.
    EXPECT_NE(nodesAfter(""), cleared);
}

}  // namespace
