// Searches at the edges of the rules and of the score range, through the program: a mate given
// by the move that completes the fifty moves, and positions whose material is far beyond a game's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "loop_end_to_end.h"
#include "search/thread.h"
#include "search_info_line.h"

namespace {

struct SearchResult {
    bool answered = false;
    std::string bestmove;
    std::vector<InfoLine> infos;
};

SearchResult searchOnce(const std::string& fen, const std::string& go) {
    SearchResult result;
    EngineProcess engine;
    if (!engine.send("position fen " + fen) || !engine.send(go)) return result;
    std::vector<std::string> seen;
    std::string line;
    result.answered = engine.waitFor("bestmove", line, REPLY_TIMEOUT_MS, &seen);
    if (result.answered) result.bestmove = line.substr(9, line.find(' ', 9) - 9);
    for (const std::string& text : seen) {
        InfoLine info;
        if (parseInfoLine(text, info)) result.infos.push_back(info);
    }
    engine.send("quit");
    return result;
}

// Checkmate ends the game before the fifty-move rule can: with the counter at 99 the mating move
// completes the hundredth half-move and still wins. Without the mate the rule draws.
TEST(SearchRules, MateOnTheHundredthHalfMove) {
    struct Case {
        const char* fen;
        const char* go;
        const char* bestmove;
        bool mate;
        int score;
    } const cases[] = {
        {"7k/8/6K1/8/8/8/8/R7 w - - 99 1", "go depth 6", "a1a8", true, 1},
        {"7k/8/6K1/8/8/8/8/R7 w - - 99 1", "go movetime 300", "a1a8", true, 1},
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go depth 6", "a1a8", true, 1},
        // No mate at once: past the hundredth half-move every line is a draw.
        {"8/8/8/4k3/8/8/8/R3K3 w - - 99 1", "go depth 6", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SearchResult result = searchOnce(c.fen, c.go);
        ASSERT_TRUE(result.answered) << c.fen << " " << c.go;
        ASSERT_FALSE(result.infos.empty()) << c.fen;
        const InfoLine& last = result.infos.back();
        if (c.bestmove) {
            EXPECT_EQ(result.bestmove, c.bestmove) << c.fen << " " << c.go;
        }
        EXPECT_EQ(last.mate, c.mate) << c.fen << " " << c.go;
        EXPECT_EQ(last.score, c.score) << c.fen << " " << c.go;
    }
}

// Promoted pieces beyond any real game lift the evaluation far past a queen's worth; it must stay
// below the mate scores, the windows inside the score range, and the search must end in time.
TEST(SearchRules, ManyPromotedPiecesKeepScoresInRange) {
    const char* const fens[] = {
        "6k1/8/5Q1Q/1Q5Q/4Q2Q/Q1Q1Q3/8/1K6 w - - 0 1",
        "1k6/8/q1q1q3/4q2q/1q5q/5q1q/8/6K1 b - - 0 1",
        "1k6/8/8/8/8/8/8/RRRRKBBB w - - 0 1",
    };
    for (const char* fen : fens) {
        SearchResult result = searchOnce(fen, "go movetime 500");
        ASSERT_TRUE(result.answered) << fen;
        EXPECT_GE(result.bestmove.size(), 4u) << fen;
        for (const InfoLine& info : result.infos) {
            int limit = info.mate ? MAX_PLY : MATE_LIMIT;
            EXPECT_LE(std::abs(info.score), limit) << fen << " depth " << info.depth;
        }
    }
}

// With the net the root tries every move, so a quiet mate in one is found at depth 1; the
// hand-written evaluation's search keeps its root pruning.
TEST(SearchRules, NetSearchFindsAQuietMateInOneAtEveryDepth) {
    const char* const fens[] = {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"};
    for (const char* fen : fens)
        for (int depth = 1; depth <= 3; depth++) {
            SearchResult r = searchOnce(fen, "go depth " + std::to_string(depth));
            ASSERT_TRUE(r.answered) << fen;
            EXPECT_EQ(r.bestmove, "a1a8") << fen << " depth " << depth;
            ASSERT_FALSE(r.infos.empty()) << fen;
            EXPECT_TRUE(r.infos.back().mate) << fen << " depth " << depth;
        }
}

}  // namespace
