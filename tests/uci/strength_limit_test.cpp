// UCI_LimitStrength on the real program: the lines printed are the ones MultiPV asks for, infinite
// and ponder searches still wait for their command, the tablebase root step stays unused, and the
// games of one match vary with ucinewgame while the same game replays.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_data.h"
#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

struct Search {
    std::vector<InfoLine> lines;
    std::vector<std::string> text;
    std::string best;
};

Search searchTo(EngineProcess& engine, const std::string& go, const char* release = nullptr) {
    engine.send(go);
    Search search;
    std::string line;
    if (release) {
        // Nothing may answer before the release command.
        EXPECT_FALSE(engine.waitFor("bestmove", line, 500, &search.text)) << go;
        engine.send(release);
    }
    EXPECT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS, &search.text)) << go;
    std::istringstream words(line);
    std::string keyword;
    words >> keyword >> search.best;
    for (const std::string& text : search.text) {
        InfoLine info;
        if (parseInfoLine(text, info)) search.lines.push_back(info);
    }
    return search;
}

int largestMultiPV(const Search& search) {
    int largest = 0;
    for (const InfoLine& info : search.lines) largest = std::max(largest, info.multipv);
    return largest;
}

TEST(StrengthLimit, ShowsTheLinesAskedForAndWaitsLikeAnyGo) {
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 1600");
    engine.send("position startpos moves e2e4");
    for (int multiPV : {1, 3}) {
        SCOPED_TRACE(multiPV);
        engine.send("setoption name MultiPV value " + std::to_string(multiPV));
        const Search search = searchTo(engine, "go wtime 10000 btime 10000 winc 100 binc 100");
        EXPECT_EQ(largestMultiPV(search), multiPV);
        EXPECT_FALSE(search.best.empty());
    }
    engine.send("setoption name MultiPV value 1");
    EXPECT_EQ(largestMultiPV(searchTo(engine, "go infinite", "stop")), 1);
    EXPECT_FALSE(searchTo(engine, "go ponder wtime 10000 btime 10000", "ponderhit").best.empty());

    // A tablebase win is played by the search, not answered from the tables at the root.
    engine.send("setoption name SyzygyPath value " + threeFourPieceDir());
    engine.send("position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const Search ending = searchTo(engine, "go wtime 10000 btime 10000");
    for (const InfoLine& info : ending.lines) EXPECT_NE(info.depth, 127);
}

// Each game of a match starts with ucinewgame: the same opening is met with different moves in
// different games, and a new engine replays the first games exactly.
std::vector<std::string> firstMoves(int games) {
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 1400");
    std::vector<std::string> moves;
    for (int game = 0; game < games; game++) {
        engine.send("ucinewgame");
        engine.send("position startpos moves d2d4 g8f6 c2c4");
        moves.push_back(searchTo(engine, "go wtime 10000 btime 10000 winc 100 binc 100").best);
    }
    return moves;
}

TEST(StrengthLimit, GamesVaryAndReplay) {
    const std::vector<std::string> moves = firstMoves(10);
    EXPECT_GE(std::set<std::string>(moves.begin(), moves.end()).size(), 3u);
    EXPECT_EQ(firstMoves(10), moves);
}

}  // namespace
