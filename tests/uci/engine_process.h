// Runs an engine program as a child process with its standard input and output on pipes, for the
// end-to-end tests: send command lines, read reply lines with a timeout, wait for the exit.
#pragma once

#include <string>
#include <vector>

class EngineProcess {
public:
    // Starts `program` (the engine of this build by default) with `arguments`.
    explicit EngineProcess(const std::vector<std::string>& arguments = {},
                           const std::string& program = MORVANE_ENGINE);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The engine's process id, for reading what the system reports about it.
    int pid() const { return pid_; }
    // Writes the line and a line feed; false when the engine no longer reads.
    bool send(const std::string& line);
    // Closes the engine's standard input (its end of input).
    void closeInput();
    // The next output line without its line end; false on timeout or at the end of the output.
    bool readLine(std::string& line, int timeoutMs);
    // Reads lines until one begins with `prefix` and stores it in `line`; every line read,
    // the matching one included, is appended to `seen` when given. False on timeout or end.
    bool waitFor(const std::string& prefix, std::string& line, int timeoutMs,
                 std::vector<std::string>* seen = nullptr);
    // Waits for the engine to end; its exit status, or -1 when it is still running after the
    // timeout (or ended by a signal).
    int waitExit(int timeoutMs);

private:
    int pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
    bool outputEnded_ = false;
    bool exited_ = false;
    int exitStatus_ = -1;
    std::string pending_;
};

// Runs the engine to completion with `arguments` and the given input (closed afterwards) and
// returns all it printed; `exitStatus` receives its status (-1 on a timeout, the engine killed).
std::string runEngineToEnd(const std::vector<std::string>& arguments, const std::string& input,
                           int timeoutMs, int* exitStatus = nullptr,
                           const std::string& program = MORVANE_ENGINE);

// The programs of the three builds, beside this build's (which is among them), that exist and that
// this processor can run.
std::vector<std::string> runnableBuildPrograms();

// Milliseconds of a steady clock, for the responsiveness checks.
double steadyMilliseconds();
