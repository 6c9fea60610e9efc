// Child processes of the developer tools on POSIX systems: another program started with pipes to
// its standard input and output (no shell), or a copy of this process running one function, and
// their writing, reaping and ending.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ChildProcess {
    pid_t pid = -1;
    int input = -1;   // the child's standard input, written here; -1 when closed or never piped
    int output = -1;  // the child's standard output, read here; -1 when closed or never piped
};

// Starts arguments[0] with its arguments, its standard input and output through pipes. False
// (nothing left open) when it cannot be started; a program that cannot be run exits with 127.
bool startProgram(ChildProcess& child, const std::vector<std::string>& arguments);

// Starts a copy of this process that runs body(argument) and exits with its result, without
// pipes. False when it cannot be started.
bool startCopy(ChildProcess& child, int (*body)(void* argument), void* argument);

// Writes all of `text` to the child's input; false when that input is closed. A child that ends
// without reading its input does not end this program.
bool writeToChild(ChildProcess& child, const std::string& text);

// Closes the pipes that are still open.
void closePipes(ChildProcess& child);

// What reaping found: the child still running, its end (with its wait status), or no child to
// wait for (never started, already reaped, or lost to the system).
enum class ChildEnd { RUNNING, ENDED, LOST };

// Reaps the child if it has ended, waiting for its end when `wait`. Unless RUNNING, pid is -1
// afterwards; *status is set only for ENDED.
ChildEnd reapChild(ChildProcess& child, int* status, bool wait);

// Reaps the child within `milliseconds`; RUNNING when it has not ended by then.
ChildEnd reapWithin(ChildProcess& child, int milliseconds, int* status);

// Sends the signal to a child still running.
void signalChild(const ChildProcess& child, int signal);

// Kills a child still running at once, reaps it and closes its pipes.
void killChild(ChildProcess& child);

// How a reaped child ended: "exit status 1" or "signal 11".
std::string endDescription(int status);

// Runs the program to its end: writes the whole input, then reads the whole output, so the input
// must be small (a few lines). False when the program cannot be started or does not end
// normally; `output` holds what it printed on its standard output, and `status` its exit status
// (-1 when it ended by a signal).
bool runProgram(const std::vector<std::string>& arguments, const std::string& input, std::string& output,
                int& status);
