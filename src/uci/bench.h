// The fixed-depth benchmark started from the command line.
#pragma once

// Arguments after "bench": depth, threads, hash (each optional).
void runBench(int argc, char** argv);
