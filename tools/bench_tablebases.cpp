// Tablebase probing speed: the time of a first probe (mapping and parsing a table) and WDL probes
// per second on tables already loaded, as the search makes them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/tables.h"
#include "board/zobrist.h"
#include "tablebases/tablebases.h"

namespace {

// The 3-4-piece tables of tests/data and the 5-piece tables named at build time (may be empty).
const std::string TABLES = std::string(MORVANE_TEST_DATA_DIR "/syzygy;") + MORVANE_SYZYGY5_DIR;

// The positions of a reference file of tests/data; none when it cannot be read.
std::vector<Board> fixtureBoards(const char* file) {
    std::vector<Board> boards;
    const std::string path = std::string(MORVANE_TEST_DATA_DIR "/") + file;
    std::ifstream in(path);
    if (!in) std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Board board{};
        if (boardFromFEN(board, line.substr(0, line.find('\t')).c_str(), 0)) boards.push_back(board);
    }
    return boards;
}

void setPath(const std::string& value) {
    std::fflush(stdout);
    init_tb(value.c_str());
}

// The tablebase options at their defaults.
const TablebaseSettings DEFAULT_OPTIONS;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The first probe of a material maps its file and builds the decoders.
void reportFirstProbes(const std::vector<Board>& boards, const char* label) {
    setPath(TABLES);
    auto start = std::chrono::steady_clock::now();
    int success = 0;
    probeWDLForSearch(boards.front(), DEFAULT_OPTIONS, &success);
    double first = millisecondsSince(start);
    start = std::chrono::steady_clock::now();
    for (const Board& board : boards) probeWDLForSearch(board, DEFAULT_OPTIONS, &success);
    std::printf("%s: first probe (loading) %.3f ms; first pass over %zu positions (loading all) %.3f ms\n", label,
                first, boards.size(), millisecondsSince(start));
}

void probeLoaded(benchmark::State& state, const std::vector<Board>* boards) {
    setPath(TABLES);
    int success = 0;
    for (const Board& board : *boards) probeWDLForSearch(board, DEFAULT_OPTIONS, &success);  // load every table first
    size_t i = 0;
    for (auto _ : state) {
        int value = probeWDLForSearch((*boards)[i], DEFAULT_OPTIONS, &success);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(success);
        if (++i == boards->size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
    initBoardTables();
    initZobrist();
    static const std::vector<Board> fourPieces = fixtureBoards("syzygy.tsv");
    static const std::vector<Board> fivePieces = fixtureBoards("syzygy5.tsv");
    if (fourPieces.empty()) return 1;
    const bool withFivePieces = std::filesystem::is_directory(MORVANE_SYZYGY5_DIR) && !fivePieces.empty();
    if (withFivePieces) reportFirstProbes(fivePieces, "5 pieces");
    else std::printf("5 pieces: skipped, no tables in '%s' (MORVANE_SYZYGY5_DIR)\n", MORVANE_SYZYGY5_DIR);
    reportFirstProbes(fourPieces, "3-4 pieces");
    benchmark::RegisterBenchmark("WDL probes, 3-4 pieces, loaded", probeLoaded, &fourPieces);
    if (withFivePieces) benchmark::RegisterBenchmark("WDL probes, 5 pieces, loaded", probeLoaded, &fivePieces);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
