// Helpers shared by the tablebase tests: the table directories, fixture rows, positions from FEN,
// and capturing what the prober prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "support/test_data.h"
#include "tablebases/tablebases.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_types.h"

// The tablebase options at their defaults.
inline const TablebaseSettings DEFAULT_TB_OPTIONS{};

inline std::string bothDirs() { return threeFourPieceDir() + ";" + fivePieceDir(); }

struct FixtureRow {
    std::string fen;
    int wdl;
    int dtz;
    std::vector<std::string> moves;
    int score;
};

// The rows of a reference file of tests/data (syzygy.tsv, syzygy5.tsv).
std::vector<FixtureRow> readFixtureRows(const char* name);

// Board and prober position from FEN (fails the test on bad text).
Board boardOf(const std::string& fen);
TBPosition tbPositionOf(const std::string& fen);

// Sets the path and returns what the registry printed on standard output.
std::string setSyzygyPath(const std::string& value);

// A temporary directory removed with its content at the end of the scope.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// A file that cannot be copied or read fails the running test with its name (reading gives no bytes).
void copyFile(const std::string& from, const std::string& to);
std::vector<unsigned char> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
