// The tunables command: the table of the search's tunable values.
#pragma once

// One line a value: "name net hand-written min max step".
void tunablesCommand();
