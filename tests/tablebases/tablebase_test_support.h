// Helpers shared by the tablebase tests: the shared table directories, fixture rows, positions
// from FEN, and capturing what the prober prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "tablebases/tablebases.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_types.h"

inline std::string sharedPath(const char* relative) { return std::string(MORVANE_SHARED_DIR) + "/" + relative; }
inline std::string threeFourPieceDir() { return sharedPath("syzygy"); }
inline std::string bothDirs() { return sharedPath("syzygy") + ";" + sharedPath("syzygy5"); }

struct FixtureRow {
    std::string fen;
    int wdl;
    int dtz;
    std::vector<std::string> moves;
    int score;
};

std::vector<FixtureRow> readFixtureRows(const char* relative);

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

void copyFile(const std::string& from, const std::string& to);
std::vector<unsigned char> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
