// Reading the engine's "info" lines in the end-to-end tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/game_text.h"

// The sanitizers make the engine's searches several times slower: the search tests' waits are
// this many times longer under them.
#if defined(MORVANE_SANITIZED)
constexpr int SEARCH_WAIT_FACTOR = 6;
#else
constexpr int SEARCH_WAIT_FACTOR = 1;
#endif

// How long a search test waits for the engine's answer to one go.
constexpr int SEARCH_ANSWER_MS = 20000 * SEARCH_WAIT_FACTOR;

struct InfoLine {
    int depth = 0;
    int multipv = 0;
    bool mate = false;  // score mate N, else score cp N
    int score = 0;
    bool bounded = false;  // lowerbound or upperbound
    unsigned long long nodes = 0;
    std::vector<std::string> pv;
};

// False for lines that are not search info lines (currmove lines, info strings, others).
inline bool parseInfoLine(const std::string& text, InfoLine& info) {
    std::istringstream in(text);
    std::string word;
    if (!(in >> word) || word != "info") return false;
    info = InfoLine();
    bool hasScore = false;
    while (in >> word) {
        if (word == "depth") in >> info.depth;
        else if (word == "multipv") in >> info.multipv;
        else if (word == "nodes") in >> info.nodes;
        else if (word == "score") {
            in >> word >> info.score;
            info.mate = word == "mate";
            hasScore = true;
        } else if (word == "lowerbound" || word == "upperbound") info.bounded = true;
        else if (word == "pv") {
            while (in >> word) info.pv.push_back(word);
        }
    }
    return hasScore;
}
