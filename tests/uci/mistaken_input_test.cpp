// Mistaken input through the real program: the README's table of inputs and their answers, and
// the options that keep their values when a value is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loop_end_to_end.h"
#include "support/test_data.h"
#include "uci/search_info_line.h"

namespace {

struct Mistake {
    std::string input;
    std::string answer;
};

// The text between the first pair of backticks of a table cell.
std::string quoted(const std::string& cell) {
    size_t open = cell.find('`');
    size_t close = open == std::string::npos ? open : cell.find('`', open + 1);
    return close == std::string::npos ? std::string() : cell.substr(open + 1, close - open - 1);
}

// The rows of the README's table of mistaken inputs: its first two cells, unquoted.
std::vector<Mistake> readmeMistakes() {
    std::vector<Mistake> mistakes;
    bool inTable = false;
    for (const std::string& line : readTestDataLines("../../README.md")) {
        if (line.rfind("| mistaken input | answer |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        if (line.rfind("| ", 0) != 0) break;
        size_t second = line.find(" | ", 2);
        if (second == std::string::npos) continue;
        mistakes.push_back({quoted(line.substr(2, second - 2)), quoted(line.substr(second + 3))});
    }
    return mistakes;
}

TEST(MistakenInput, EachOfTheReadmeTableIsAnsweredAsItSays) {
    std::vector<Mistake> mistakes = readmeMistakes();
    ASSERT_GE(mistakes.size(), 20u) << "the README's table of mistaken inputs was not found";
    for (const Mistake& m : mistakes) {
        ASSERT_FALSE(m.input.empty() || m.answer.empty()) << "a row without its two quoted cells";
        int status = -1;
        std::vector<std::string> lines = splitLines(engineOutput(m.input + "\n", &status));
        ASSERT_FALSE(lines.empty()) << m.input << ": no answer";
        EXPECT_EQ(lines.front(), m.answer) << m.input;
        EXPECT_EQ(status, 0) << m.input;
        // A GUI waits for the bestmove of every go.
        if (m.input.rfind("go ", 0) == 0) {
            EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << m.input;
        }
    }
}

// Scored lines of the last depth of a fixed-depth search, after the commands before it.
std::vector<InfoLine> lastDepthLines(const std::string& commands) {
    std::vector<InfoLine> lines;
    for (const std::string& text : splitLines(engineOutput(commands + "position startpos\ngo depth 4\n"))) {
        InfoLine info;
        if (parseInfoLine(text, info) && !info.bounded && info.depth == 4) lines.push_back(info);
    }
    return lines;
}

TEST(MistakenInput, ARefusedValueLeavesTheOptionAsItWas) {
    EXPECT_EQ(lastDepthLines("setoption name MultiPV value 3\n").size(), 3u);
    for (const char* refused : {"abc", "", "2x", "true"})
        EXPECT_EQ(lastDepthLines("setoption name MultiPV value 3\nsetoption name MultiPV value " + std::string(refused) +
                                 "\n")
                      .size(),
                  3u)
            << refused;
    // A check option: castling stays in Chess960 text.
    EXPECT_EQ(fenAfter("setoption name UCI_Chess960 value true\nsetoption name UCI_Chess960 value yes\n"
                       "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1h1\n"),
              "4k3/8/8/8/8/8/8/5RK1 b - - 1 1");
}

}  // namespace
