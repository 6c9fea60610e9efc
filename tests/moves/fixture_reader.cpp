/*
 * Turns the lines of perft.epd into entries of position, depth and count, and derives the list of
 * positions from those entries.
 */
#include <sstream>

#include "moves_test_helpers.h"
#include "support/test_data.h"

std::vector<PerftEntry> readPerftFixture() {
    std::vector<PerftEntry> entries;
    for (const std::string& line : readTestDataLines("perft.epd")) {
        size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) continue;
        std::string fen = line.substr(0, semicolon);
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        std::istringstream depths(line.substr(semicolon));
        std::string label;
        uint64_t count;
        while (depths >> label >> count) {
            // The depth follows the two-character prefix, so ";D3" gives 3; another kind of label
            // ends the line's entries.
            if (label.size() < 3 || label[0] != ';' || label[1] != 'D') break;
            entries.push_back({fen, std::stoi(label.substr(2)), count});
        }
    }
    return entries;
}

std::vector<std::string> readFixtureFENs() {
    std::vector<std::string> fens;
    // Entries of one line are neighbours, so comparing with the last position is enough to drop
    // their repeats.
    for (const PerftEntry& e : readPerftFixture())
        if (fens.empty() || fens.back() != e.fen) fens.push_back(e.fen);
    return fens;
}
