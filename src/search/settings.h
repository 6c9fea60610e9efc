// The settings record: the values the options set (the table and the pool aside, which own
// memory), handed to the search with each search and read from there. Its owner (the UCI loop,
// the benchmark, the developer tools) starts one with the defaults below and sets its fields.
#pragma once

#include "search/strength_limit.h"
#include "search/tunables.h"
#include "tablebases/tablebases.h"

struct SearchOutput;

// The MoveOverhead in force until the option is set, and the option's advertised default.
constexpr int DEFAULT_MOVE_OVERHEAD_MS = 250;

struct EngineSettings {
    int multiPV = 1;                         // MultiPV
    int chess960 = 0;                        // UCI_Chess960: positions are read as Chess960 ones
    int MoveOverhead = DEFAULT_MOVE_OVERHEAD_MS;  // the milliseconds kept back from the clock
    TablebaseSettings tablebases;            // SyzygyProbeDepth, SyzygyProbeLimit, Syzygy50MoveRule
    bool showWDL = false;                    // UCI_ShowWDL: info lines carry the model's figures
    bool limitStrength = false;              // UCI_LimitStrength
    int elo = STRENGTH_ELO_DEFAULT;          // UCI_Elo
    bool useNNUE = false;                    // UseNNUE: the network evaluates, else the hand-written
    // The search's tunable values, one set for each evaluation, so that a value set for one stays
    // in its set while the other evaluation is in use.
    SearchValues handWrittenValues = defaultSearchValues(false);
    SearchValues netValues = defaultSearchValues(true);
    // Where the search's info lines go; nullptr for a search that reports nothing.
    const SearchOutput* output = nullptr;
};

// The set of the evaluation in use.
inline const SearchValues& searchValuesInForce(const EngineSettings& settings) {
    return settings.useNNUE ? settings.netValues : settings.handWrittenValues;
}
inline SearchValues& searchValuesInForce(EngineSettings& settings) {
    return settings.useNNUE ? settings.netValues : settings.handWrittenValues;
}
