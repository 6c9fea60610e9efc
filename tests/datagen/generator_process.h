// Runs the data generator program as a child process for the tests, its output in a file.
#pragma once

#include <string>
#include <vector>

struct GeneratorRun {
    int exitStatus = -1;  // -1: killed after the timeout or ended by a signal
    std::string output;   // standard output and standard error
};

// Starts morvane-datagen with `arguments` in a process group of its own; after `interruptAfterMs`
// (when positive) sends the group SIGINT, as Ctrl-C does; waits at most `timeoutMs` for it to end.
GeneratorRun runGenerator(const std::vector<std::string>& arguments, int timeoutMs, int interruptAfterMs = 0);

// A fresh empty folder under the system's temporary folder.
std::string freshFolder(const std::string& name);

// The whole content of a file ("" when it cannot be read).
std::string fileBytes(const std::string& path);
