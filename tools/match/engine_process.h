// A UCI engine run as a child process, spoken to line by line through two pipes.
#pragma once

#include <cstdint>
#include <string>

#include "process/child_process.h"

enum class ReadStatus { LINE, TIMEOUT, CLOSED };

struct EngineProcess {
    ChildProcess child;
    std::string pending;  // bytes read but not yet returned as lines
};

// Starts the program at `path` (no arguments, no shell); false when it cannot be started.
bool startEngine(EngineProcess& engine, const std::string& path);
// Writes one line and a line feed; false when the engine's input is closed.
bool sendLine(EngineProcess& engine, const std::string& line);
// Reads the next line (without its line feed) into `line`, waiting until `deadline` (tickCount ms).
ReadStatus readLine(EngineProcess& engine, std::string& line, uint64_t deadline);
// Asks the engine to quit, waits briefly, then kills it; releases the pipes.
void stopEngine(EngineProcess& engine);
// Kills the engine at once (after a hang or a crash) and releases the pipes.
void killEngine(EngineProcess& engine);
// A short description of how the child ended ("exit status 1", "signal 11"), reaping it if it has.
std::string exitDescription(EngineProcess& engine);
