// The program entry: start-up, then the commands of the arguments or of the standard input.
#include <cstdio>
#include <cstdlib>

#include "platform/standard_input.h"
#include "uci/argument_commands.h"
#include "uci/command_loop.h"

#ifdef MORVANE_PROFILE_GENERATE
// The instrumented program of a profiled build writes its counts here: it leaves without exit().
extern "C" void __gcov_dump();
#endif

int main(int argc, char** argv) {
    prepareStandardInput();
    static CommandLoop loop;
    startUp(loop);
#ifdef MORVANE_TUNABLE_OPTIONS
    // The program of tuning runs: the search's tunable values can be set as options.
    loop.tunableOptions = true;
#endif
    if (argc > 1) runArgumentCommands(loop, argc - 1, argv + 1);
    else runCommandLoop(loop);
    // Exit without waiting for a running search, as "quit" requires.
    std::fflush(stdout);
#ifdef MORVANE_PROFILE_GENERATE
    __gcov_dump();
#endif
    std::_Exit(0);
}
