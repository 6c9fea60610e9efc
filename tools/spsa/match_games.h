// The game source of real runs: each batch is one run of the match program between the tuning
// engine at the plus values and at the minus values.
#pragma once

#include <string>
#include <vector>

#include "tuning_run.h"

struct MatchSetup {
    std::string matchPath;
    std::string enginePath;
    std::string openingsPath;  // "" for the match program's own default
    std::string pgnPath = "/dev/null";
    std::vector<std::string> limitArguments;  // "--nodes N" or "--tc TC", and any "--option NAME=VALUE"
};

// The arguments of the match program for one batch.
std::vector<std::string> matchArguments(const MatchSetup& setup, const std::vector<std::string>& names,
                                        const Perturbation& batch, int pairs, int64_t opening);

// The result in the match program's report ("Engine 1: W wins, D draws, L losses"); false when
// the report has none. Crashes, hangs, illegal moves and time losses it reports are added to
// `failures`.
bool readMatchReport(const std::string& report, BatchResult& result, int& failures);

GameSource matchGameSource(const MatchSetup& setup, const std::vector<std::string>& names);
