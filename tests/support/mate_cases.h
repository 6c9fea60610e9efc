// The forced-mate fixture: a FEN and the mate distance in moves (negative: the side to move is
// mated).
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct MateCase {
    std::string fen;
    int mate;
};

inline std::vector<MateCase> readMateCases() {
    std::vector<MateCase> cases;
    std::ifstream in(std::string(MORVANE_SHARED_DIR) + "/fixtures/mates.epd");
    for (std::string line; std::getline(in, line);) {
        size_t mark = line.find(";mate ");
        if (mark == std::string::npos) continue;
        cases.push_back({line.substr(0, line.find(" ;")), std::atoi(line.c_str() + mark + 6)});
    }
    return cases;
}
