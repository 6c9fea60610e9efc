// The tuner's state file: everything a run needs to go on where it stopped, as text.
#pragma once

#include <string>

#include "spsa.h"

// Writes the state to a file beside `path` and renames it over `path`, so a run stopped at any
// moment leaves the last whole state; false, with the reason in `error`, when it cannot.
bool writeStateFile(const std::string& path, const SpsaState& state, std::string& error);

// Reads a state written by writeStateFile; false, with the reason in `error`, when the file cannot
// be read or is not a whole state.
bool readStateFile(const std::string& path, SpsaState& state, std::string& error);
