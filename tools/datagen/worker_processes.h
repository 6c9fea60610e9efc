// Running the generator's workers as processes of their own (each with its own table and stop
// flag), with progress lines while they run.
#pragma once

#include "datagen/generator.h"

// Starts `workers` worker processes, prints progress every options.progressSeconds and a summary
// at the end. An interrupt (Ctrl-C or SIGTERM) lets every worker finish and save its game in
// progress; a second one ends them at once. Returns false when a worker failed or was ended.
bool runWorkerProcesses(const GeneratorOptions& options, int workers);
