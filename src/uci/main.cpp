// The program entry: start-up, then the benchmark or the command loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/standard_input.h"
#include "uci/bench.h"
#include "uci/command_loop.h"

int main(int argc, char** argv) {
    prepareStandardInput();
    static CommandLoop loop;
    startUp(loop);
#ifdef MORVANE_TUNABLE_OPTIONS
    // The program of tuning runs: the search's tunable values can be set as options.
    loop.tunableOptions = true;
#endif
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        runBench(argc - 2, argv + 2);
        return 0;
    }
    runCommandLoop(loop);
    // Exit without waiting for a running search, as "quit" requires.
    std::fflush(stdout);
    std::_Exit(0);
}
