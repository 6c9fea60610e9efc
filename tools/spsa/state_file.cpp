// The tuner's state file: its writer and its reader.
#include "state_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Saves and restores a tuner state as text: a fixed header line, lines of a key and its values,
// and an end line. The writer formats everything in memory, writes it to a second file and renames
// that over the target. The reader parses into a local state and hands it over only once the end
// line has come and the last checks hold, so a failed read leaves the caller's state as it was.
constexpr const char* HEADER = "morvane-spsa state 1";

// Doubles with every digit, so that a resumed run goes on from exactly the same values.
std::string exact(double value) {
    // 17 significant digits bring any finite double back unchanged: 0.1 is written as
    // 0.10000000000000001. The longest such text, with sign and exponent, has 24 characters.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

bool writeStateFile(const std::string& path, const SpsaState& state, std::string& error) {
    std::ostringstream out;
    out << HEADER << "\n";
    out << "iterations " << state.iterations << "\n";
    out << "alpha " << exact(state.alpha) << "\n";
    out << "gamma " << exact(state.gamma) << "\n";
    out << "stability " << exact(state.stability) << "\n";
    out << "pairs " << state.pairs << "\n";
    out << "games " << state.wins << " " << state.draws << " " << state.losses << "\n";
    out << "random " << state.random << "\n";
    out << "first-opening " << state.firstOpening << "\n";
    for (const SpsaParameter& p : state.parameters)
        out << "parameter " << p.name << " " << exact(p.start) << " " << exact(p.value) << " " << exact(p.min) << " "
            << exact(p.max) << " " << exact(p.cEnd) << " " << exact(p.rEnd) << "\n";
    out << "end\n";

    const std::string temporary = path + ".new";
    std::ofstream file(temporary, std::ios::trunc);
    file << out.str();
    // Closing flushes the buffer, so the stream is tested only afterwards; a full disk may show up
    // no earlier than here.
    file.close();
    if (!file) {
        error = "cannot write " + temporary;
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path;
        return false;
    }
    return true;
}

bool readStateFile(const std::string& path, SpsaState& state, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    if (!std::getline(file, line) || line != HEADER) {
        error = path + " is not a tuner state (its first line is not \"" + HEADER + "\")";
        return false;
    }
    SpsaState read;
    bool ended = false;
    int number = 1;
    while (!ended && std::getline(file, line)) {
        number++;
        std::istringstream words(line);
        std::string key;
        words >> key;
        bool ok = true;
        // A zero count is refused here, so 0 after the loop means that the line was absent. The
        // generator's state must not be 0 either: a xorshift generator never leaves it.
        if (key == "iterations") ok = static_cast<bool>(words >> read.iterations) && read.iterations > 0;
        else if (key == "alpha") ok = static_cast<bool>(words >> read.alpha);
        else if (key == "gamma") ok = static_cast<bool>(words >> read.gamma);
        else if (key == "stability") ok = static_cast<bool>(words >> read.stability) && read.stability >= 0;
        else if (key == "pairs") ok = static_cast<bool>(words >> read.pairs) && read.pairs >= 0;
        else if (key == "games") ok = static_cast<bool>(words >> read.wins >> read.draws >> read.losses);
        else if (key == "random") ok = static_cast<bool>(words >> read.random) && read.random != 0;
        else if (key == "first-opening") ok = static_cast<bool>(words >> read.firstOpening) && read.firstOpening >= 0;
        else if (key == "parameter") {
            SpsaParameter p;
            // The name is read as one word and so cannot hold a space. cEnd must be above 0
            // because applyResult divides by the perturbation derived from it.
            ok = static_cast<bool>(words >> p.name >> p.start >> p.value >> p.min >> p.max >> p.cEnd >> p.rEnd) &&
                 p.min <= p.value && p.value <= p.max && p.cEnd > 0 && p.rEnd >= 0;
            if (ok) read.parameters.push_back(p);
        } else if (key == "end") ended = true;
        else ok = false;
        std::string extra;
        // Leftover words spoil a line: "pairs 12 7" is refused, not read as 12. A blank line fails
        // too, as its empty key matches nothing.
        if (ok && words >> extra) ok = false;
        if (!ok) {
            error = path + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    if (!ended || read.iterations == 0 || read.parameters.empty()) {
        error = path + " is cut short: no end line, no iterations or no parameter";
        return false;
    }
    state = read;
    return true;
}
