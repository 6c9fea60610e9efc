// The real program: "setoption name SyzygyPath" reports the tables found, and in a game (a clock
// and one line) "go" on every fixture row answers from the tables at once, with the row's score
// and one of its moves. Analysis of the rows is tested with the other searches (tests/uci).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tablebase_test_support.h"

namespace {

// Runs the engine on the command lines and returns its output lines. "stop" after each "go" joins
// the go thread, so every answer is complete before the next command.
std::vector<std::string> runEngine(const std::vector<std::string>& commands) {
    // The directory is removed when this function returns, which is after pclose, so the command
    // file exists for as long as the engine reads from it.
    TempDir dir;
    const std::string input = dir.file("commands.txt");
    {
        // The inner scope closes the stream, and so writes out its buffer, before the shell opens
        // the file for reading.
        std::ofstream out(input);
        for (const std::string& command : commands) out << command << "\n";
        out << "quit\n";
    }
    // The quotes keep a path with blanks in one piece for the shell. Standard error is dropped, so
    // the callers compare standard output alone.
    const std::string shell = std::string("'") + MORVANE_ENGINE + "' < '" + input + "' 2>/dev/null";
    std::vector<std::string> lines;
    FILE* engine = popen(shell.c_str(), "r");
    // Without a pipe the result is an empty list, which the callers' comparisons or their count of
    // remaining lines turn into a failure.
    if (!engine) return lines;
    // One fgets call takes at most 4095 characters, so a longer output line would come back as
    // several entries.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, engine)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    pclose(engine);
    return lines;
}

TEST(EngineTablebases, SyzygyPathReportsTheTablesFound) {
    const std::vector<std::string> lines = runEngine({
        "setoption name SyzygyPath value " + threeFourPieceDir(),
        "setoption name SyzygyPath value <empty>",
    });
    // The whole output is compared, so the engine may print nothing besides these lines. Clearing
    // the path gives a confirmation but no count.
    const std::vector<std::string> expected = {
        "info string found 35 tablebases",
        "info string set SyzygyPath to " + threeFourPieceDir(),
        "info string set SyzygyPath to <empty>",
    };
    EXPECT_EQ(lines, expected);
}

TEST(EngineTablebases, SyzygyPathReportsTheFivePieceTablesFound) {
    SKIP_WITHOUT_FIVE_PIECE_TABLES();
    // The second path replaces the first instead of adding to it: the count goes from 35 to 41,
    // not to 76.
    const std::vector<std::string> lines = runEngine({
        "setoption name SyzygyPath value " + threeFourPieceDir(),
        "setoption name SyzygyPath value " + bothDirs(),
        "setoption name SyzygyPath value <empty>",
    });
    const std::vector<std::string> expected = {
        "info string found 35 tablebases",
        "info string set SyzygyPath to " + threeFourPieceDir(),
        "info string found 41 tablebases",
        "info string set SyzygyPath to " + bothDirs(),
        "info string set SyzygyPath to <empty>",
    };
    EXPECT_EQ(lines, expected);
}

struct RootMoveSet {
    const char* file;
    bool withFivePieces;
};

// Each parameter pairs a fixture file with the table directories its rows need.
class EngineRootMoves : public testing::TestWithParam<RootMoveSet> {};

std::string tableDirs(const RootMoveSet& set) { return set.withFivePieces ? bothDirs() : threeFourPieceDir(); }

TEST_P(EngineRootMoves, InAGameEveryFixtureRowIsAnsweredFromTheTables) {
    const RootMoveSet set = GetParam();
    if (set.withFivePieces) SKIP_WITHOUT_FIVE_PIECE_TABLES();
    const std::vector<FixtureRow> rows = readFixtureRows(set.file);
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> commands = {"setoption name SyzygyPath value " + tableDirs(set)};
    // Each limit gives a clock, in four forms. The rows take them in turn through i % 4, so row 6
    // gets the one with movestogo.
    const char* limits[] = {"go wtime 100000 btime 100000", "go wtime 1000 btime 1000 winc 100 binc 100",
                            "go movestogo 20 wtime 5000 btime 5000", "go ponder wtime 60000 btime 60000"};
    for (size_t i = 0; i < rows.size(); i++) {
        commands.push_back("position fen " + rows[i].fen);
        commands.push_back(limits[i % 4]);
        // This is what ends "go ponder", which by the UCI protocol holds its bestmove back until
        // "stop" or "ponderhit".
        commands.push_back("stop");
    }
    // All rows go through one engine process, so the tables are set up once and later rows run on
    // whatever state the earlier ones left.
    const std::vector<std::string> lines = runEngine(commands);

    // Skip the replies to setoption. rfind with start 0 matches only at the beginning of the line,
    // and the answers begin with "info depth", so the loop stops at the first of them.
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind("info string", 0) == 0) at++;
    for (const FixtureRow& row : rows) {
        SCOPED_TRACE(row.fen);
        // Two lines are taken per row, one info line and one bestmove. An extra or lost line would
        // shift every later row, so too few lines end the test here instead of reading past the
        // end.
        ASSERT_LT(at + 1, lines.size());
        const std::string& info = lines[at++];
        const std::string& best = lines[at++];
        // Only the first two words count; a ponder move after them would be ignored.
        std::istringstream words(best);
        std::string keyword, move;
        words >> keyword >> move;
        EXPECT_EQ(keyword, "bestmove");
        EXPECT_NE(std::find(row.moves.begin(), row.moves.end(), move), row.moves.end()) << best;
        // The exact text shows that no search ran (time 0, nodes 0) and that the line's pv is the
        // same move as bestmove. The score is expected as cp, for won rows too.
        EXPECT_EQ(info, "info depth 127 seldepth 127 multipv 1 score cp " + std::to_string(row.score) +
                            " time 0 nodes 0 tbhits 1 nps 0 hashfull 0 pv " + move);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, EngineRootMoves,
                         testing::Values(RootMoveSet{"syzygy.tsv", false}, RootMoveSet{"syzygy5.tsv", true}),
                         [](const testing::TestParamInfo<RootMoveSet>& info) {
                             // The name becomes part of the test's name, where GoogleTest wants
                             // letters, digits or underscores and no duplicates.
                             return info.param.withFivePieces ? std::string("FivePieces") : std::string("UpToFour");
                         });

}  // namespace
