// The program's arguments as commands: started with arguments, the engine runs them and exits.
#pragma once

#include <string>
#include <vector>

#include "uci/command_loop.h"

// The command lines the arguments make, in order: an argument whose first word is a command word
// starts a line, any other continues the line before it after a blank (the first always starts
// one). Each line ends at its first line feed or carriage return, as an input line does.
std::vector<std::string> argumentCommandLines(int count, const char* const* arguments);

// Runs the lines of the arguments as the command loop runs its input, then answers a search still
// running as the end of input does (answerLastSearch). Stops at "quit", which waits for nothing.
void runArgumentCommands(CommandLoop& loop, int count, const char* const* arguments);
