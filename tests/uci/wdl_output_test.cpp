// UCI_ShowWDL on the real program: every scored info line carries "wdl W D L" right after the
// score and its bound word, the three adding up to 1000; a mate and a tablebase result are decided,
// a tablebase draw is 0 1000 0, and the start position is balanced. Off, no line carries it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_data.h"
#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

struct Figures {
    bool present = false;
    int win = 0, draw = 0, loss = 0;
};

// The wdl field of a scored info line, checked for its place: after the score's number and bound
// word, and just before "time".
Figures wdlOf(const std::string& line) {
    Figures figures;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    for (size_t i = 0; i + 4 < words.size(); i++) {
        if (words[i] != "wdl") continue;
        figures.present = true;
        figures.win = std::stoi(words[i + 1]);
        figures.draw = std::stoi(words[i + 2]);
        figures.loss = std::stoi(words[i + 3]);
        EXPECT_EQ(words[i + 4], "time") << line;
        size_t score = i - 2;
        if (words[i - 1] == "lowerbound" || words[i - 1] == "upperbound") score--;
        EXPECT_EQ(words[score - 1], "score") << line;
    }
    return figures;
}

// The scored info lines of one search, each checked; the last one's figures.
Figures searchFigures(EngineProcess& engine, const std::string& position, const std::string& go, bool shown) {
    engine.send(position);
    engine.send(go);
    std::string line;
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS, &seen)) << position;
    Figures last;
    for (const std::string& text : seen) {
        InfoLine info;
        if (!parseInfoLine(text, info)) continue;
        last = wdlOf(text);
        EXPECT_EQ(last.present, shown) << text;
        if (shown) {
            EXPECT_EQ(last.win + last.draw + last.loss, 1000) << text;
        }
    }
    return last;
}

TEST(ShowWDL, InfoLinesCarryTheFiguresWhenAskedFor) {
    EngineProcess engine;
    searchFigures(engine, "position startpos", "go depth 6", false);
    engine.send("setoption name UCI_ShowWDL value true");

    const Figures start = searchFigures(engine, "position startpos", "go depth 9", true);
    EXPECT_LT(std::abs(start.win - start.loss), 150) << start.win << " " << start.loss;
    EXPECT_GT(start.draw, 300);

    // With MultiPV every line has its own figures.
    engine.send("setoption name MultiPV value 3");
    searchFigures(engine, "position startpos moves e2e4", "go depth 6", true);
    engine.send("setoption name MultiPV value 1");

    enum Decided { WIN, DRAW, LOSS };
    struct Case {
        const char* what;
        const char* fen;
        bool tables;
        Decided result;
    };
    const Case cases[] = {
        {"mate in one", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", false, WIN},
        {"mated in one", "k7/8/1K6/8/8/8/8/7R b - - 0 1", false, LOSS},
        {"tablebase draw", "8/8/4k3/8/2N5/8/8/2K1n3 w - - 0 1", true, DRAW},
        {"tablebase win", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", true, WIN},
        {"tablebase loss", "4k3/8/8/8/8/8/8/R3K3 b - - 0 1", true, LOSS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game each: histories left by the searches above can prune a shallow search's mating
        // reply, and these cases are about the figures of a decided score, not about the pruning.
        engine.send("ucinewgame");
        engine.send("setoption name SyzygyPath value " + (c.tables ? threeFourPieceDir() : std::string("<empty>")));
        const Figures figures = searchFigures(engine, std::string("position fen ") + c.fen, "go depth 5", true);
        EXPECT_EQ(figures.win, c.result == WIN ? 1000 : 0);
        EXPECT_EQ(figures.draw, c.result == DRAW ? 1000 : 0);
        EXPECT_EQ(figures.loss, c.result == LOSS ? 1000 : 0);
    }

    engine.send("setoption name UCI_ShowWDL value false");
    searchFigures(engine, "position startpos", "go depth 4", false);
}

}  // namespace
