#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "uci/command_loop.h"
#include "uci/bench.h"

int main(int argc, char** argv) {
    static CommandLoop loop;
    startUp(loop);
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        runBench(argc - 2, argv + 2);
        return 0;
    }
    runCommandLoop(loop);
    // Exit without waiting for a running search, as "quit" requires.
    std::fflush(stdout);
    std::_Exit(0);
}
