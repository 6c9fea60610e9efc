// The match program end to end with a sequential test: two configurations of the engine at a tiny
// node count, one of them handicapped, so that the test stops long before its game limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "process/child_process.h"

namespace {

constexpr int CONCURRENCY = 3;

std::string temporaryPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("morvane-match-test-" + std::to_string(getpid()) + "-" + name))
        .string();
}

std::vector<std::string> matchCommand(const std::string& pgn, const std::vector<std::string>& more) {
    std::vector<std::string> command = {MORVANE_MATCH_PROGRAM, "--engine1", MORVANE_ENGINE, "--engine2", MORVANE_ENGINE,
                                        "--option1", "UseNNUE=true", "--option2", "UseNNUE=false", "--option2",
                                        "UCI_LimitStrength=true", "--option2", "UCI_Elo=1400", "--nodes", "1000",
                                        "--concurrency", std::to_string(CONCURRENCY), "--pgn", pgn};
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

int gamesInPgn(const std::string& path) {
    std::ifstream file(path);
    int games = 0;
    for (std::string line; std::getline(file, line);) games += line.rfind("[Event ", 0) == 0;
    return games;
}

TEST(MatchProgram, SequentialTestStopsEarlyOnALopsidedPairing) {
    const std::string pgn = temporaryPath("sprt.pgn");
    std::string output;
    int status = -1;
    ASSERT_TRUE(runProgram(matchCommand(pgn, {"--games", "400", "--sprt", "0,200"}), "", output, status));
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("SPRT verdict: H1 accepted\n"), std::string::npos) << output;
    EXPECT_NE(output.find("SPRT Elo0 0.0, Elo1 200.0, alpha 0.05, beta 0.05: "), std::string::npos) << output;
    // Every progress line carries the ratio and its bounds.
    EXPECT_NE(output.find(" (-2.94, 2.94)\n"), std::string::npos) << output;

    int wins = 0, draws = 0, losses = 0, stopPairs = 0;
    long long pairs = -1, pairGames = -1, counts[5] = {-1, -1, -1, -1, -1};
    int games = -1;
    double llr = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "Engine 1: %d wins, %d draws, %d losses", &wins, &draws, &losses);
        std::sscanf(line.c_str(), "SPRT: H1 accepted after %d pairs", &stopPairs);
        std::sscanf(line.c_str(), "SPRT Elo0 0.0, Elo1 200.0, alpha 0.05, beta 0.05: %lld pairs (%lld of the %d games)",
                    &pairs, &pairGames, &games);
        std::sscanf(line.c_str(), "Pairs scoring 0, 0.5, 1, 1.5, 2: %lld, %lld, %lld, %lld, %lld", &counts[0], &counts[1],
                    &counts[2], &counts[3], &counts[4]);
        if (line.rfind("LLR ", 0) == 0) std::sscanf(line.c_str(), "LLR %lf", &llr);
    }
    int played = wins + draws + losses;
    EXPECT_GT(pairs, 0) << output;
    EXPECT_EQ(stopPairs, pairs) << output;
    EXPECT_EQ(pairGames, 2 * pairs);
    EXPECT_EQ(games, played);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3] + counts[4], pairs) << output;
    EXPECT_GE(llr, 2.94) << output;
    // Stopped early. Past the counted pairs come only games of pairs incomplete at the stop: the
    // finished halves of pairs whose other game is still running (at most CONCURRENCY - 1) or not
    // yet started (at most one), and the running games themselves (at most CONCURRENCY - 1).
    EXPECT_LT(played, 100) << output;
    EXPECT_LE(played, 2 * pairs + 2 * CONCURRENCY - 1) << output;
    EXPECT_EQ(gamesInPgn(pgn), played);
    std::remove(pgn.c_str());
}

TEST(MatchProgram, WithoutTheTestNothingOfItShowsAtTheLimitItIsInconclusiveAndBadBoundsAreRefused) {
    const std::string pgn = temporaryPath("plain.pgn");
    std::string output;
    int status = -1;
    ASSERT_TRUE(runProgram(matchCommand(pgn, {"--games", "4"}), "", output, status));
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("game 4/4: "), std::string::npos) << output;
    EXPECT_EQ(output.find("LLR"), std::string::npos) << output;
    EXPECT_EQ(output.find("SPRT"), std::string::npos) << output;
    EXPECT_EQ(gamesInPgn(pgn), 4);
    // The pairs are counted and reported whether a test runs or not.
    long long counts[5] = {-1, -1, -1, -1, -1};
    size_t pairsLine = output.find("Game pairs scoring 0, 0.5, 1, 1.5, 2: ");
    ASSERT_NE(pairsLine, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + pairsLine, "Game pairs scoring 0, 0.5, 1, 1.5, 2: %lld, %lld, %lld, %lld, %lld",
                          &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]),
              5);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3] + counts[4], 2) << output;
    EXPECT_NE(output.find("Elo difference by game pairs: "), std::string::npos) << output;

    // Two pairs cannot decide between bounds one Elo apart: the game limit ends the test.
    ASSERT_TRUE(runProgram(matchCommand(pgn, {"--games", "4", "--sprt", "0,1"}), "", output, status));
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("game 4/4: "), std::string::npos) << output;
    EXPECT_NE(output.find(": 2 pairs (4 of the 4 games)\n"), std::string::npos) << output;
    EXPECT_NE(output.find("SPRT verdict: inconclusive\n"), std::string::npos) << output;

    for (const char* bad : {"5,0", "0,5,0.05", "0,5,0.5,0.5"}) {
        ASSERT_TRUE(runProgram(matchCommand(pgn, {"--games", "4", "--sprt", bad}), "", output, status));
        EXPECT_EQ(status, 2) << bad;
    }
    std::remove(pgn.c_str());
}

}  // namespace
