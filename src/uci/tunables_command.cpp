// The tunables command: the search's tunable values in force, one line a value.
#include "uci/tunables_command.h"

#include <cstdio>

void tunablesCommand(const EngineSettings& settings) {
    for (int id = 0; id < TUNABLE_COUNT; id++) {
        const Tunable& t = Tunables[id];
        std::printf("%s %d %d %d %d %d\n", t.name, settings.netValues.value[id], settings.handWrittenValues.value[id],
                    t.min, t.max, t.step);
    }
}
