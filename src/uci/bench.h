// The fixed-depth benchmark: fifty positions searched with a pool and a table of its own.
#pragma once

#include "uci/command_loop.h"

// "bench [depth [threads [hash]]] [hce|nnue]", defaults 13, 1 and 16: the evaluation in force
// unless a word chooses the hand-written one (hce) or the network (nnue). The session's options are
// in force again afterwards. A number that cannot be read (a depth that is not a positive number)
// is answered with an info string line, and nothing is searched.
void benchCommand(CommandLoop& loop, const char* line);
