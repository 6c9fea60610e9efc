// The UCI options: what the uci reply advertises, and the setoption command that sets them.
#pragma once

#include "uci/command_loop.h"

// The option lines of the uci reply, one an option, in the order of the option table.
void printOptionLines(const CommandLoop& loop);

// A setoption line: "setoption name <name> [value <value>]". The name is matched without regard
// to case, and so are the values of check options; a number is brought inside the advertised
// range and the reply shows the value in force. An unknown name, a missing value (a button takes
// none; none for a string option is the empty string), a spin value that is no whole number and a
// check value other than true or false are answered with an info string line, and the option
// keeps its value.
void setOptionCommand(CommandLoop& loop, const char* line);
