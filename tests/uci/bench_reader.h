// Reads a bench's figures as a testing framework does: from the last line up, the first number
// beside the word "nodes" (or "nps"), in any case and with any punctuation between.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

inline bool isDecimal(const std::string& word) {
    if (word.empty()) return false;
    for (char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The figure beside `word` (in capitals: "NODES" or "NPS"), or -1 when no line gives one.
inline long long benchFigure(const std::string& output, const std::string& word) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::string text = *line;
        for (char& c : text)
            c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : ' ';
        std::vector<std::string> words;
        std::istringstream split(text);
        for (std::string w; split >> w;) words.push_back(w);
        for (size_t i = 0; i < words.size(); i++) {
            if (words[i] != word) continue;
            if (i > 0 && isDecimal(words[i - 1])) return std::stoll(words[i - 1]);
            if (i + 1 < words.size() && isDecimal(words[i + 1])) return std::stoll(words[i + 1]);
        }
    }
    return -1;
}

inline long long benchNodes(const std::string& output) { return benchFigure(output, "NODES"); }
