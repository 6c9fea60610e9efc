// The program started with arguments: they make command lines, which run in order; the program
// answers a search still running, then ends without reading its input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci/argument_commands.h"
#include "uci/engine_process.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 60000;

struct LinesCase {
    std::vector<const char*> arguments;
    std::vector<std::string> lines;
};

TEST(ArgumentCommands, AnArgumentThatBeginsWithACommandWordStartsALine) {
    const LinesCase cases[] = {
        {{"bench", "13", "1", "16"}, {"bench 13 1 16"}},
        {{"setoption name EvalFile value net.nnue", "bench", "quit"},
         {"setoption name EvalFile value net.nnue", "bench", "quit"}},
        {{"genfens 8 seed 1 book None", "quit"}, {"genfens 8 seed 1 book None", "quit"}},
        {{"position", "startpos", "moves", "e2e4", "go", "depth", "5"}, {"position startpos moves e2e4", "go depth 5"}},
        // Only a whole command word starts a line; the first argument always does.
        {{"benchmark", "3", "gofoo", "uci"}, {"benchmark 3 gofoo", "uci"}},
        {{"7", "isready", "stop", "ponderhit", "ucinewgame", "eval", "print", "perft 1"},
         {"7", "isready", "stop", "ponderhit", "ucinewgame", "eval", "print", "perft 1"}},
        {{"isready\r\nuci", "x"}, {"isready"}},
        {{"", "uci"}, {"", "uci"}},
    };
    for (const LinesCase& c : cases)
        EXPECT_EQ(argumentCommandLines(static_cast<int>(c.arguments.size()), c.arguments.data()), c.lines)
            << c.arguments[0];
}

struct OutputCase {
    std::vector<std::string> arguments;
    std::string output;
};

// Each run also has "isready" on its input, which it must not read.
TEST(ArgumentCommands, TheProgramRunsThemAndEndsWithoutReadingItsInput) {
    const OutputCase cases[] = {
        {{"isready", "isready"}, "readyok\nreadyok\n"},
        {{"perft 2", "quit", "perft 1"}, "400\n"},
        {{"setoption name Hash value 8", "isready"}, "info string set Hash to 8MB\nreadyok\n"},
        {{"position", "fen", "8/8/8/8/8/8/8/K6k", "w", "-", "-", "0", "1", "moves", "a1a2", "perft", "1"}, "3\n"},
        {{"benchmark", "3"}, "info string unknown command benchmark\n"},
        {{"quit", "isready"}, ""},
    };
    for (const OutputCase& c : cases) {
        int status = -1;
        EXPECT_EQ(runEngineToEnd(c.arguments, "isready\n", RUN_TIMEOUT_MS, &status), c.output) << c.arguments[0];
        EXPECT_EQ(status, 0) << c.arguments[0];
    }
}

TEST(ArgumentCommands, UciAnswersInFull) {
    int status = -1;
    std::string output = runEngineToEnd({"uci"}, "isready\n", RUN_TIMEOUT_MS, &status);
    EXPECT_EQ(output.rfind("id name Morvane 11.75", 0), 0u) << output;
    EXPECT_EQ(output.size() - output.rfind("\nuciok\n"), 7u) << output;
    EXPECT_EQ(status, 0);
}

// After the last argument a search with limits runs to them, an infinite or ponder search is
// stopped, and either way its bestmove line comes before the end.
TEST(ArgumentCommands, TheSearchOfTheLastArgumentAnswersBeforeTheEnd) {
    const std::vector<std::vector<std::string>> runs = {
        {"position startpos moves e2e4", "go depth 6"},
        {"position startpos", "go", "nodes", "3000"},
        {"go infinite", "stop"},
        {"position startpos", "go infinite"},
        {"position startpos", "go ponder wtime 1000 btime 1000"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        int status = -1;
        std::string output = runEngineToEnd(arguments, "isready\n", RUN_TIMEOUT_MS, &status);
        size_t last = output.rfind('\n', output.size() - 2);
        EXPECT_EQ(output.compare(last + 1, 9, "bestmove "), 0) << arguments[1] << ": " << output;
        EXPECT_EQ(output.find("readyok"), std::string::npos) << arguments[1];
        EXPECT_EQ(status, 0) << arguments[1];
    }
}

}  // namespace
