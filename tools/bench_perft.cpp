// Perft speed of this build: the start position to depth 6, then every reference position of the
// perft fixture at its deepest listed depth. Prints leaves, time and leaves per second for each, and
// fails (status 1) when a count differs from the reference.
//
//   bench_perft_pext              all positions
//   bench_perft_pext 1000000      only entries with at most that many leaves
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/tables.h"
#include "board/zobrist.h"
#include "moves/perft.h"
#include "uci/engine_name.h"

namespace {

// One perft run to make. The depth is at least 1, as readTargets drops entries without one, and
// leaves is the reference count that main compares the result with.
struct Target {
    std::string fen;
    int depth;
    uint64_t leaves;
};

const char PERFT_FILE[] = MORVANE_TEST_DATA_DIR "/perft.epd";

// Gives at most one target for each line of the file, the last entry within leafLimit. Lines
// without a semicolon carry no counts and are passed over.
std::vector<Target> readTargets(uint64_t leafLimit) {
    std::vector<Target> targets;
    if (119060324ull <= leafLimit) targets.push_back({START_FEN, 6, 119060324ull});
    std::ifstream file(PERFT_FILE);
    std::string line;
    while (std::getline(file, line)) {
        size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) continue;
        // Depth 0 marks that no entry has fitted the limit yet; such a line is dropped after the
        // loop.
        Target deepest{line.substr(0, semicolon), 0, 0};
        std::istringstream fields(line.substr(semicolon));
        std::string label;
        uint64_t count;
        // Labels keep their semicolon, so the depth starts at the third character: ";D2" gives 2.
        // With a limit of 1000, ";D1 20 ;D2 400 ;D3 8902" ends as depth 2 with 400 leaves, since
        // each fitting entry replaces the one before.
        while (fields >> label >> count)
            if (label.size() > 2 && count <= leafLimit) deepest = {deepest.fen, std::atoi(label.c_str() + 2), count};
        if (deepest.depth > 0) targets.push_back(deepest);
    }
    return targets;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    initBoardTables();
    initZobrist();
    uint64_t leafLimit = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : ~0ull;
    // Checked here because readTargets has no way to report a file that does not open: its loop
    // would just read no lines.
    if (!std::ifstream(PERFT_FILE)) {
        std::fprintf(stderr, "cannot read %s\n", PERFT_FILE);
        return 1;
    }
    std::vector<Target> targets = readTargets(leafLimit);
    std::printf("%s: perft of %zu positions\n", MORVANE_NAME, targets.size());

    uint64_t totalLeaves = 0;
    double totalSeconds = 0;
    int wrong = 0;
    for (const Target& t : targets) {
        Board board;
        if (!boardFromFEN(board, t.fen.c_str(), 0)) {
            std::printf("cannot set up %s\n", t.fen.c_str());
            // A position that cannot be set up counts as wrong, so the run ends with status 1.
            wrong++;
            continue;
        }
        auto start = std::chrono::steady_clock::now();
        uint64_t leaves = perft(board, t.depth);
        double seconds = secondsSince(start);
        totalLeaves += leaves;
        totalSeconds += seconds;
        // A wrong count does not stop the run; the remaining positions are still measured and
        // printed.
        if (leaves != t.leaves) wrong++;
        std::printf("%-80s d%d %12llu %8.3fs %7.1f Mleaves/s%s\n", t.fen.c_str(), t.depth,
                    static_cast<unsigned long long>(leaves), seconds, leaves / seconds / 1e6,
                    leaves == t.leaves ? "" : "  WRONG");
        std::fflush(stdout);
    }
    std::printf("total: %llu leaves in %.3fs, %.1f million leaves per second, %d wrong\n",
                static_cast<unsigned long long>(totalLeaves), totalSeconds,
                totalSeconds > 0 ? totalLeaves / totalSeconds / 1e6 : 0.0, wrong);
    return wrong ? 1 : 0;
}
