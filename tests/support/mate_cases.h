// The forced-mate fixture: a FEN and the mate distance in moves (negative: the side to move is
// mated).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_data.h"

struct MateCase {
    std::string fen;
    int mate;
};

inline std::vector<MateCase> readMateCases() {
    std::vector<MateCase> cases;
    for (const std::string& line : readTestDataLines("mates.epd")) {
        size_t mark = line.find(";mate ");
        if (mark == std::string::npos) continue;
        cases.push_back({line.substr(0, line.find(" ;")), std::atoi(line.c_str() + mark + 6)});
    }
    return cases;
}
