// Evaluations per second over a fixed set of positions, with the pawn-king cache cold (every
// probe misses) and warm (every probe hits).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/tables.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

namespace {

std::vector<Board> Positions;

bool isChess960FEN(const std::string& fen) {
    const size_t first = fen.find(' '), second = fen.find(' ', first + 1), third = fen.find(' ', second + 1);
    for (char c : fen.substr(second + 1, third - second - 1))
        if (c != 'K' && c != 'Q' && c != 'k' && c != 'q' && c != '-') return true;
    return false;
}

// The perft fixture positions and the positions met by a fixed random walk from each of them;
// false when the fixture cannot be read.
bool loadPositions() {
    const char* path = MORVANE_TEST_DATA_DIR "/perft.epd";
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    std::mt19937 random(12345);
    std::string line;
    while (std::getline(in, line)) {
        std::string fen = line.substr(0, line.find(';'));
        Board board;
        if (!boardFromFEN(board, fen.c_str(), isChess960FEN(fen))) continue;
        Positions.push_back(board);
        for (int ply = 0; ply < 8; ply++) {
            Move moves[MAX_MOVES];
            int count = 0;
            genAllLegalMoves(board, moves, count);
            if (count == 0) break;
            UndoRecord undo;
            applyMove(board, moves[random() % count], undo);
            Positions.push_back(board);
        }
    }
    return true;
}

void runEvaluations(benchmark::State& state, bool warm) {
    auto table = std::make_unique<PawnKingTable>();
    std::memset(table.get(), 0, sizeof(PawnKingTable));
    for (const Board& board : Positions) evaluateBoard(board, *table);

    int64_t evaluations = 0;
    for (auto _ : state) {
        for (const Board& board : Positions) {
            // A cold probe: the slot holds some other key.
            if (!warm) pawnKingSlot(*table, board.pawnKingKey).key = ~board.pawnKingKey;
            benchmark::DoNotOptimize(evaluateBoard(board, *table));
        }
        evaluations += static_cast<int64_t>(Positions.size());
    }
    state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
    state.counters["positions"] = static_cast<double>(Positions.size());
}

void BM_EvaluateColdCache(benchmark::State& state) { runEvaluations(state, false); }
void BM_EvaluateWarmCache(benchmark::State& state) { runEvaluations(state, true); }

BENCHMARK(BM_EvaluateColdCache);
BENCHMARK(BM_EvaluateWarmCache);

}  // namespace

int main(int argc, char** argv) {
    initBoardTables();
    initZobrist();
    if (!loadPositions()) return 1;

    // The sum of all scores, the same in every build unless the builds disagree.
    auto table = std::make_unique<PawnKingTable>();
    std::memset(table.get(), 0, sizeof(PawnKingTable));
    long long checksum = 0;
    for (const Board& board : Positions) checksum += evaluateBoard(board, *table);
    std::printf("%zu positions, score checksum %lld\n", Positions.size(), checksum);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
