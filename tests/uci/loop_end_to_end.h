// Helpers of the command-loop, position and fuzz tests that talk to the real program.
#pragma once

#include <string>
#include <vector>

#include "uci/engine_process.h"

#if defined(MORVANE_SANITIZED)
constexpr int REPLY_TIMEOUT_MS = 60000;
#else
constexpr int REPLY_TIMEOUT_MS = 15000;
#endif

// Runs the engine on `input` (end of input afterwards) and returns everything it printed.
inline std::string engineOutput(const std::string& input, int* status = nullptr) {
    return runEngineToEnd({}, input, REPLY_TIMEOUT_MS, status);
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The FEN lines of "print" replies, in order (the only lines with seven slashes, info string lines
// that quote a line aside).
inline std::vector<std::string> printedFENs(const std::string& text) {
    std::vector<std::string> fens;
    for (const std::string& line : splitLines(text)) {
        if (line.rfind("info ", 0) == 0) continue;
        int slashes = 0;
        for (char c : line) slashes += c == '/';
        if (slashes == 7) fens.push_back(line);
    }
    return fens;
}

// The FEN the engine prints after `commands` and a final "print".
inline std::string fenAfter(const std::string& commands) {
    std::vector<std::string> fens = printedFENs(engineOutput(commands + "print\n"));
    return fens.empty() ? std::string("<no print reply>") : fens.back();
}
