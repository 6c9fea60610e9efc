// The perft command end to end: the per-move breakdown, its move text, and depths past the history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "loop_end_to_end.h"

namespace {

// Each side has exactly one legal move, the king's step to and fro, at every ply.
const char* const LOCKED_FEN = "4b2k/3pPp1p/3P1P1P/8/8/p1p1p3/P1PpP3/K2B4 w - - 0 1";

// Sum of the "<move>: <count>" lines; `moves` receives the move texts in order.
uint64_t divideSum(const std::vector<std::string>& lines, std::vector<std::string>& moves) {
    uint64_t sum = 0;
    for (const std::string& line : lines) {
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        moves.push_back(line.substr(0, colon));
        sum += std::strtoull(line.c_str() + colon + 2, nullptr, 10);
    }
    return sum;
}

TEST(PerftCommand, DivideListsEveryRootMoveThenTheTotal) {
    struct Case {
        const char* position;
        int depth;
        size_t rootMoves;
        const char* total;
    };
    const Case cases[] = {
        {"position startpos", 3, 20, "8902"},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 48, "2039"},
        {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 14, "2812"},
    };
    for (const Case& c : cases) {
        std::string depth = std::to_string(c.depth);
        std::vector<std::string> lines =
            splitLines(engineOutput(std::string(c.position) + "\nperft " + depth + " divide\nperft " + depth + "\n"));
        ASSERT_EQ(lines.size(), c.rootMoves + 2) << c.position;
        EXPECT_EQ(lines[c.rootMoves], c.total) << c.position;
        EXPECT_EQ(lines[c.rootMoves + 1], c.total) << c.position << ": perft alone keeps its one line";
        std::vector<std::string> moves;
        EXPECT_EQ(std::to_string(divideSum(lines, moves)), c.total) << c.position;
        EXPECT_EQ(moves.size(), c.rootMoves) << c.position;
    }
}

TEST(PerftCommand, DivideWritesCastlingAsTheMoveCommandsDo) {
    const std::string position = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\nperft 1 divide\n";
    std::string standard = engineOutput(position);
    EXPECT_NE(standard.find("e1g1: 1\n"), std::string::npos) << standard;
    EXPECT_NE(standard.find("e1c1: 1\n"), std::string::npos) << standard;
    std::string chess960 = engineOutput("setoption name UCI_Chess960 value true\n" + position);
    EXPECT_NE(chess960.find("e1h1: 1\n"), std::string::npos) << chess960;
    EXPECT_NE(chess960.find("e1a1: 1\n"), std::string::npos) << chess960;
}

// Another word is named and the count goes on without it; without a depth nothing is counted.
TEST(PerftCommand, WordsAfterTheDepthOtherThanDivide) {
    std::vector<std::string> lines =
        splitLines(engineOutput("perft 2 dividex\nperft 1 x divide\nperft divide\nperft 0 divide\nperft -4 divide\n"));
    const std::vector<std::string> head = {"info string perft does not take dividex", "400",
                                           "info string perft does not take x"};
    ASSERT_GE(lines.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), head);
    EXPECT_EQ(lines[23], "20") << "the divide of depth 1: twenty moves and the total";
    const std::vector<std::string> tail = {"info string perft depth takes a number of 0 or more, not divide", "1",
                                           "info string perft depth takes a number of 0 or more, not -4"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 24, lines.end()), tail);
}

// The largest depth is counted to what the key history holds, also after a long game: no crash,
// and the count of that depth.
TEST(PerftCommand, HugeDepthIsCountedToWhatTheHistoryHolds) {
    std::string longGame = std::string("position fen ") + LOCKED_FEN + " moves";
    for (int i = 0; i < 150; i++) longGame += " a1b1 h8g8 b1a1 g8h8";
    int status = -1;
    std::string output = engineOutput(std::string("position fen ") + LOCKED_FEN +
                                          "\nperft 2147483647\nperft 2147483647 divide\n" + longGame +
                                          "\nperft 2147483647\nprint\nquit\n",
                                      &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> lines = splitLines(output);
    ASSERT_GE(lines.size(), 4u) << output;
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], "a1b1: 1");
    EXPECT_EQ(lines[2], "1");
    EXPECT_EQ(lines[3], "1");
    std::vector<std::string> fens = printedFENs(output);
    ASSERT_EQ(fens.size(), 1u) << output;
    EXPECT_EQ(fens[0].rfind(std::string(LOCKED_FEN).substr(0, 46), 0), 0u) << fens[0];
}

}  // namespace
