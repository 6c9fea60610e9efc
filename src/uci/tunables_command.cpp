// The tunables command: the table of the search's tunable values, one line a value.
#include "uci/tunables_command.h"

#include <cstdio>

#include "search/tunables.h"

void tunablesCommand() {
    for (const Tunable& t : Tunables) std::printf("%s %d %d %d %d %d\n", t.name, t.net, t.handWritten, t.min, t.max, t.step);
}
