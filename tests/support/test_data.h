// Where the tests find their data: the files of tests/data in the repository, and the 5-piece
// tables, which stay outside it and are named at build time (MORVANE_SYZYGY5_DIR, may be empty).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::string testDataPath(const std::string& name) { return std::string(MORVANE_TEST_DATA_DIR) + "/" + name; }

// The lines of a file of tests/data. A file that is missing, unreadable or empty fails the running
// test with its name, and gives no lines.
inline std::vector<std::string> readTestDataLines(const std::string& name) {
    const std::string path = testDataPath(name);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.empty()) ADD_FAILURE() << "test data missing, unreadable or empty: " << path;
    return lines;
}

inline std::string threeFourPieceDir() { return testDataPath("syzygy"); }
inline std::string fivePieceDir() { return MORVANE_SYZYGY5_DIR; }

inline bool fivePieceTablesPresent() {
    std::error_code error;
    return !fivePieceDir().empty() && std::filesystem::is_directory(fivePieceDir(), error);
}

// Why the 5-piece tables are not there, for the skip message.
inline std::string fivePieceTablesMissing() {
    const std::string where = fivePieceDir().empty() ? std::string("no directory of 5-piece tables was named")
                                                     : "the directory '" + fivePieceDir() + "' is missing";
    return where + " (configure with -DMORVANE_SYZYGY5_DIR=<directory of the 5-piece tables>)";
}

// Ends the running test as skipped, with the reason, when the 5-piece tables are not there.
#define SKIP_WITHOUT_FIVE_PIECE_TABLES() \
    if (!fivePieceTablesPresent()) GTEST_SKIP() << fivePieceTablesMissing()
