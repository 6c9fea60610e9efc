// Batches played by the match program: its arguments, and the result read from its report.
#include "match_games.h"

#include <cstdio>
#include <sstream>

#include "process/child_process.h"

std::vector<std::string> matchArguments(const MatchSetup& setup, const std::vector<std::string>& names,
                                        const Perturbation& batch, int pairs, int64_t opening) {
    std::vector<std::string> arguments = {setup.matchPath, "--engine1", setup.enginePath, "--engine2",
                                          setup.enginePath, "--name1", "plus", "--name2", "minus"};
    // The index ties each name to its values, so batch.plus and batch.minus need at least as many
    // entries as `names`, in the same order. Engine 1 gets the plus values and engine 2 the minus
    // values.
    for (size_t i = 0; i < names.size(); i++) {
        arguments.insert(arguments.end(), {"--option1", names[i] + "=" + std::to_string(batch.plus[i])});
        arguments.insert(arguments.end(), {"--option2", names[i] + "=" + std::to_string(batch.minus[i])});
    }
    // One game at a time: the tuner runs as many batches at once as it has cores.
    arguments.insert(arguments.end(), {"--games", std::to_string(2 * pairs), "--concurrency", "1"});
    // The match program takes the offset modulo its number of openings.
    arguments.insert(arguments.end(), {"--opening-offset", std::to_string(opening % 1000000000), "--pgn", setup.pgnPath});
    if (!setup.openingsPath.empty()) arguments.insert(arguments.end(), {"--openings", setup.openingsPath});
    // These apply to both engines alike, so the tuned values are the only settings in which the
    // two sides differ.
    arguments.insert(arguments.end(), setup.limitArguments.begin(), setup.limitArguments.end());
    return arguments;
}

// `failures` is added to and not reset, so the caller sets it to zero first. `result` stays
// untouched when no result line is found.
bool readMatchReport(const std::string& report, BatchResult& result, int& failures) {
    std::istringstream lines(report);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        int w, d, l, count;
        // All three numbers must be read for the line to count; if several lines match, the last
        // one wins.
        if (std::sscanf(line.c_str(), "Engine 1: %d wins, %d draws, %d losses", &w, &d, &l) == 3) {
            result = {w, d, l};
            found = true;
        }
        for (const char* kind : {"Time losses: %d", "Illegal or malformed moves: %d", "Crashes: %d", "Hangs: %d"})
            if (std::sscanf(line.c_str(), kind, &count) == 1) failures += count;
    }
    return found;
}

GameSource matchGameSource(const MatchSetup& setup, const std::vector<std::string>& names) {
    // The setup and names are captured by value, so the returned function stays valid after the
    // caller's objects are gone. The output, status and failure count are local to each call.
    return [setup, names](const Perturbation& batch, int pairs, int64_t opening, BatchResult& result) {
        std::vector<std::string> arguments = matchArguments(setup, names, batch, pairs, opening);
        std::string output;
        int status = -1;
        int failures = 0;
        // The checks run in order and stop at the first failure. The status printed below is still
        // -1 if the program did not start or was ended by a signal.
        if (!runProgram(arguments, "", output, status) || status != 0 || !readMatchReport(output, result, failures)) {
            std::fprintf(stderr, "the match program failed (exit status %d) on the batch of pair %lld:\n%s\n", status,
                         static_cast<long long>(batch.iteration), output.c_str());
            return false;
        }
        // Such failures are only reported: the batch still counts, with the result as read.
        if (failures)
            std::fprintf(stderr, "pair %lld: %d games lost by a failure (time, illegal move, crash or hang)\n",
                         static_cast<long long>(batch.iteration), failures);
        return true;
    };
}
