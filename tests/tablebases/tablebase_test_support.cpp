/*
 * Turns fixture files and FEN text into values for the tablebase tests, and manages the scratch
 * files those tests use. A row's FEN goes through boardOf to a Board and, for the prober, on
 * through tbPositionOf. Bad FENs and failed copies or opens are recorded as non-fatal failures, so
 * the caller carries on with whatever it gets back.
 */
#include "tablebase_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

std::vector<FixtureRow> readFixtureRows(const char* name) {
    std::vector<FixtureRow> rows;
    for (const std::string& line : readTestDataLines(name)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) fields.push_back(field);
        // Fields are FEN, wdl, dtz, moves and score, split at tabs; a shorter row is dropped
        // silently and extra fields are ignored.
        if (fields.size() < 5) continue;
        FixtureRow row;
        row.fen = fields[0];
        row.wdl = std::atoi(fields[1].c_str());
        row.dtz = std::atoi(fields[2].c_str());
        std::stringstream moves(fields[3]);
        std::string move;
        while (moves >> move) row.moves.push_back(move);
        row.score = std::atoi(fields[4].c_str());
        rows.push_back(row);
    }
    return rows;
}

Board boardOf(const std::string& fen) {
    Board board{};
    EXPECT_TRUE(boardFromFEN(board, fen.c_str(), 0)) << fen;
    return board;
}

TBPosition tbPositionOf(const std::string& fen) {
    Board board = boardOf(fen);
    // A negative enPassant is handed to the prober as 0; other values pass unchanged.
    return tbPositionFromBoard(board, board.fiftyMoveCount, board.enPassant < 0 ? 0 : board.enPassant);
}

std::string setSyzygyPath(const std::string& value) {
    testing::internal::CaptureStdout();
    init_tb(value.c_str());
    return testing::internal::GetCapturedStdout();
}

TempDir::TempDir() {
    static std::mt19937_64 random(std::random_device{}());
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        std::filesystem::path candidate = base / ("morvane-tb-" + std::to_string(random() % 1000000000));
        // False means the name already exists, so another is drawn; other errors throw and end the
        // loop.
        if (std::filesystem::create_directory(candidate)) {
            path = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which would terminate the
    // program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void copyFile(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    // A copy can inherit read-only permissions from its source; owner write access lets a test
    // alter it afterwards.
    if (!error)
        std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    if (error) ADD_FAILURE() << "cannot copy " << from << " to " << to << ": " << error.message();
}

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
