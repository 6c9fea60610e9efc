// A tuning run: workers that each take the next batch of game pairs at the current values, play
// it through a game source, and apply its result; the state file is rewritten after every batch.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "spsa.h"

// Plays the batch's pairs (2 x pairs games, each opening twice with the colours reversed, the
// first opening being `opening`) between the plus and the minus values; false when it could not.
using GameSource = std::function<bool(const Perturbation& batch, int pairs, int64_t opening, BatchResult& result)>;

struct RunSettings {
    int workers = 1;         // batches played at once
    int batchPairs = 2;      // game pairs a batch, all at one perturbation
    std::string statePath;   // "" keeps no state file
    int reportEvery = 10;    // batches between two tables of the values
    FILE* progress = stdout;
};

// Plays batches until state.pairs reaches state.iterations or a batch fails; true when it
// reached the end. The state (and its file) holds every batch applied.
bool runTuning(SpsaState& state, const RunSettings& settings, const GameSource& games);

// The values with their movement since the start and the current perturbation.
void printValues(FILE* out, const SpsaState& state);
