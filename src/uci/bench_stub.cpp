// Placeholder until the search exists.
#include "uci/bench.h"

void runBench(int, char**) {}
