// UCI_LimitStrength on the real program: the lines printed are the ones MultiPV asks for (up to the
// lines the limit searches), infinite and ponder searches still wait for their command, the
// tablebase root step stays unused, the games of one match vary with ucinewgame while the same
// game replays, neither MultiPV, Threads nor pondering changes the search, and the last info line
// is the line of the move played.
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
    // 1600 searches four lines, so shows up to four.
    for (int multiPV : {1, 3, 4}) {
        SCOPED_TRACE(multiPV);
        engine.send("setoption name MultiPV value " + std::to_string(multiPV));
        const Search search = searchTo(engine, "go wtime 10000 btime 10000 winc 100 binc 100");
        EXPECT_EQ(largestMultiPV(search), multiPV);
        EXPECT_FALSE(search.best.empty());
    }
    // 2650 searches two.
    engine.send("setoption name UCI_Elo value 2650");
    EXPECT_EQ(largestMultiPV(searchTo(engine, "go wtime 10000 btime 10000 winc 100 binc 100")), 2);
    engine.send("setoption name UCI_Elo value 1600");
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

struct LimitedPlay {
    std::string best;
    unsigned long long nodes;
};

// One search of a fresh engine at 2000 (a budget of some 20000 nodes) after 1. e4, with its last
// info line's node count. A ponder search is released a while after it has ended.
LimitedPlay playFresh(int multiPV, int threads, bool ponder) {
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 2000");
    engine.send("setoption name MultiPV value " + std::to_string(multiPV));
    engine.send("setoption name Threads value " + std::to_string(threads));
    engine.send("position startpos moves e2e4");
    const Search search = ponder ? searchTo(engine, "go ponder wtime 60000 btime 60000", "ponderhit")
                                 : searchTo(engine, "go wtime 60000 btime 60000");
    EXPECT_FALSE(search.lines.empty());
    return {search.best, search.lines.empty() ? 0 : search.lines.back().nodes};
}

TEST(StrengthLimit, MultiPVThreadsAndPonderingLeaveTheSearchAsItIs) {
    const LimitedPlay plain = playFresh(1, 1, false);
    ASSERT_GT(plain.nodes, 0u);
    struct Case {
        int multiPV, threads;
        bool ponder;
    };
    for (const Case c : {Case{4, 1, false}, Case{1, 4, false}, Case{4, 4, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "MultiPV " << c.multiPV << ", Threads " << c.threads << ", ponder " << c.ponder);
        const LimitedPlay play = playFresh(c.multiPV, c.threads, c.ponder);
        EXPECT_EQ(play.best, plain.best);
        EXPECT_EQ(play.nodes, plain.nodes);
    }
}

// Whatever the clock, the move played heads the last info line and the ponder move follows it.
TEST(StrengthLimit, TheLastInfoLineIsTheMovePlayed) {
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    const char* const goLines[] = {"go wtime 60000 btime 60000", "go wtime 10000 btime 10000 winc 100 binc 100",
                                   "go wtime 1000 btime 1000", "go movetime 200", "go depth 4"};
    for (int elo : {1400, 2000}) {
        engine.send("setoption name UCI_Elo value " + std::to_string(elo));
        for (const char* go : goLines) {
            for (int game = 0; game < 3; game++) {
                SCOPED_TRACE(testing::Message() << elo << " " << go << " game " << game);
                engine.send("ucinewgame");
                engine.send("position startpos moves d2d4 g8f6 c2c4");
                std::string bestLine;
                engine.send(go);
                std::vector<std::string> text;
                ASSERT_TRUE(engine.waitFor("bestmove", bestLine, SEARCH_ANSWER_MS, &text));
                InfoLine last;
                for (const std::string& line : text) {
                    InfoLine info;
                    if (parseInfoLine(line, info)) last = info;
                }
                std::istringstream words(bestLine);
                std::string keyword, best, ponderWord, ponder;
                words >> keyword >> best >> ponderWord >> ponder;
                ASSERT_FALSE(last.pv.empty());
                EXPECT_EQ(last.pv[0], best);
                EXPECT_EQ(last.multipv, 1);
                if (!ponder.empty()) {
                    ASSERT_GE(last.pv.size(), 2u);
                    EXPECT_EQ(last.pv[1], ponder);
                }
            }
        }
    }
}

}  // namespace
