// morvane-spsa: tunes the search's values (the tunables of the tuning program morvane-tunable) by
// simultaneous perturbation stochastic approximation over games played by morvane-match, each
// batch of game pairs (one opening, the colours reversed) at theta + c_k delta against
// theta - c_k delta. Resumes from its state file; prints the games and the values as it goes.
//
// morvane-spsa --state FILE [--engine PATH] [--match PATH] [--params NAME,NAME,...] [--pairs N]
//              [--batch N] [--concurrency N] [--nodes N | --tc TC] [--openings FILE]
//              [--option NAME=VALUE]... [--hand-written] [--r-end R] [--alpha X] [--gamma X]
//              [--seed N] [--report-every N] [--pgn FILE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "match_games.h"
#include "process/child_process.h"
#include "state_file.h"
#include "tuning_run.h"

namespace {

// The defaults hold for flags that are not given. The pairs, params, rEnd, alpha, gamma and seed
// fields reach the run only through newState, so when the state file already exists, their values
// do not change the resumed run.
struct Arguments {
    std::string statePath;
    MatchSetup match;
    std::string params;  // "" for every tunable
    int64_t pairs = 20000;
    int batch = 2;
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    int concurrency = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string nodes = "10000";
    std::string clock;  // a time control instead of the node limit
    std::vector<std::string> options;
    bool handWritten = false;
    double rEnd = 0.002, alpha = 0.602, gamma = 0.101;
    uint64_t seed = 1;
    int reportEvery = 10;
};

void usage() {
    std::fprintf(stderr,
                 "usage: morvane-spsa --state FILE [--engine PATH] [--match PATH] [--params NAME,NAME,...]\n"
                 "  [--pairs N] [--batch N] [--concurrency N] [--nodes N | --tc TC] [--openings FILE]\n"
                 "  [--option NAME=VALUE]... [--hand-written] [--r-end R] [--alpha X] [--gamma X]\n"
                 "  [--seed N] [--report-every N] [--pgn FILE]\n");
}

// Fills `a` from the command line and builds the limit arguments that matchArguments later passes
// on. A repeated flag overwrites its earlier value, except --option, which collects each one. An
// unknown flag, or a flag without its value, returns false, and main prints the usage.
bool parseArguments(int argc, char** argv, Arguments& a) {
    a.match.matchPath = MORVANE_MATCH_PROGRAM;
    a.match.enginePath = MORVANE_TUNABLE_PROGRAM;
    for (int i = 1; i < argc; i++) {
        std::string flag = argv[i];
        // Handled before the value is fetched, as this is the one flag that takes none; otherwise
        // it would swallow the next argument.
        if (flag == "--hand-written") {
            a.handWritten = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (flag == "--state") a.statePath = value;
        else if (flag == "--engine") a.match.enginePath = value;
        else if (flag == "--match") a.match.matchPath = value;
        else if (flag == "--params") a.params = value;
        else if (flag == "--pairs") a.pairs = std::atoll(value.c_str());
        else if (flag == "--batch") a.batch = std::atoi(value.c_str());
        else if (flag == "--concurrency") a.concurrency = std::atoi(value.c_str());
        else if (flag == "--nodes") a.nodes = value;
        else if (flag == "--tc") a.clock = value;
        else if (flag == "--openings") a.match.openingsPath = value;
        else if (flag == "--option") a.options.push_back(value);
        else if (flag == "--r-end") a.rEnd = std::atof(value.c_str());
        else if (flag == "--alpha") a.alpha = std::atof(value.c_str());
        else if (flag == "--gamma") a.gamma = std::atof(value.c_str());
        else if (flag == "--seed") a.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (flag == "--report-every") a.reportEvery = std::atoi(value.c_str());
        else if (flag == "--pgn") a.match.pgnPath = value;
        else return false;
    }
    // atoi and atoll give 0 for text that does not start with a number, so "--pairs abc" is
    // refused here as well.
    if (a.statePath.empty() || a.pairs <= 0 || a.batch <= 0 || a.concurrency <= 0 || a.rEnd < 0) return false;
    // The node limit counts only without a clock: when both --tc and --nodes are given, --tc wins
    // and the nodes value is not checked.
    if (a.clock.empty() && std::atoll(a.nodes.c_str()) <= 0) return false;
    if (a.clock.empty()) a.match.limitArguments = {"--nodes", a.nodes};
    else a.match.limitArguments = {"--tc", a.clock};
    // The tuned values are set after these, in the set of the evaluator they choose.
    if (a.handWritten) a.match.limitArguments.insert(a.match.limitArguments.end(), {"--option", "UseNNUE=false"});
    // The flag and its value are separate entries because no shell splits them. With
    // --hand-written and the default nodes, the list is "--nodes", "10000", "--option",
    // "UseNNUE=false", followed by the pairs made here.
    for (const std::string& option : a.options) a.match.limitArguments.insert(a.match.limitArguments.end(), {"--option", option});
    return true;
}

bool fileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A new run's state: the chosen tunables as the engine's tunables command prints them.
bool newState(const Arguments& a, SpsaState& state) {
    std::string output;
    int status = -1;
    // The quit line lets the engine end by itself, which runProgram needs, since it reads until
    // the output closes and then waits for the exit.
    if (!runProgram({a.match.enginePath}, "tunables\nquit\n", output, status) || status != 0) {
        std::fprintf(stderr, "cannot run %s\n", a.match.enginePath.c_str());
        return false;
    }
    std::set<std::string> wanted;
    // Empty pieces are dropped and duplicates merge in the set, so "A,,B,A" asks for A and B.
    std::istringstream names(a.params);
    for (std::string name; std::getline(names, name, ',');)
        if (!name.empty()) wanted.insert(name);
    // Starts as all the wanted names; each one the engine lists is struck out below, so what
    // remains are names the engine does not have.
    std::set<std::string> unknown = wanted;
    state = SpsaState();
    state.iterations = a.pairs;
    state.alpha = a.alpha;
    state.gamma = a.gamma;
    // A tenth of the planned pairs: 2000 for the default 20000.
    state.stability = 0.1 * static_cast<double>(a.pairs);
    // Seed 0 is replaced by 1, so both seeds start the same run.
    state.random = a.seed ? a.seed : 1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        SpsaParameter p;
        double net, handWritten;
        // A line counts as a tunable only if a word and five numbers can be read from it; other
        // output, such as a greeting, is skipped. For example, "X 100 90 50 200 10" gives min 50,
        // max 200 and cEnd 10, and a start of 100, or 90 with --hand-written.
        if (!(words >> p.name >> net >> handWritten >> p.min >> p.max >> p.cEnd)) continue;
        if (!a.params.empty() && !wanted.count(p.name)) continue;
        unknown.erase(p.name);
        p.start = p.value = a.handWritten ? handWritten : net;
        p.rEnd = a.rEnd;
        state.parameters.push_back(p);
    }
    // All unknown names are reported before failing, so one attempt shows each misspelling.
    for (const std::string& name : unknown)
        std::fprintf(stderr, "%s is not a tunable of %s\n", name.c_str(), a.match.enginePath.c_str());
    if (!unknown.empty() || state.parameters.empty()) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments a;
    if (!parseArguments(argc, argv, a)) {
        usage();
        return 2;
    }
    SpsaState state;
    std::string error;
    // The presence of the state file alone decides between resuming and starting anew. An existing
    // file that cannot be read ends the program instead of being replaced by a new state.
    if (fileExists(a.statePath)) {
        if (!readStateFile(a.statePath, state, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("resuming %s at pair %lld of %lld\n", a.statePath.c_str(), static_cast<long long>(state.pairs),
                    static_cast<long long>(state.iterations));
    } else {
        if (!newState(a, state)) return 1;
        // Saved before any game is played, so a path that cannot be written shows up at once and
        // not after the first batches.
        if (!writeStateFile(a.statePath, state, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // Taken from the state and not from --params, so a resumed run keeps its own set. The order
    // must stay that of state.parameters, because matchArguments pairs names and perturbed values
    // by index.
    std::vector<std::string> names;
    for (const SpsaParameter& p : state.parameters) names.push_back(p.name);

    std::printf("tuning %zu values of %s over %lld pairs at %s, %d batches of %d pairs at once\n", names.size(),
                a.match.enginePath.c_str(), static_cast<long long>(state.iterations),
                a.clock.empty() ? (a.nodes + " nodes a move").c_str() : a.clock.c_str(), a.concurrency, a.batch);
    printValues(stdout, state);
    // Output to a file or pipe is buffered in blocks; without the flush, this heading could stay
    // unseen while the games run.
    std::fflush(stdout);

    RunSettings settings;
    settings.workers = a.concurrency;
    settings.batchPairs = a.batch;
    settings.statePath = a.statePath;
    settings.reportEvery = a.reportEvery;
    bool finished = runTuning(state, settings, matchGameSource(a.match, names));

    std::printf("%s after %lld pairs:\n", finished ? "finished" : "stopped", static_cast<long long>(state.pairs));
    printValues(stdout, state);
    // A stopped run exits with 1, like a failed start, while wrong arguments give 2.
    return finished ? 0 : 1;
}
