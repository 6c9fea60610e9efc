// The tunables command: the search's tunable values in force.
#pragma once

#include "search/settings.h"

// One line a value: "name net hand-written min max step", the two values those of the settings'
// sets.
void tunablesCommand(const EngineSettings& settings);
