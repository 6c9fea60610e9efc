// Runs another program with its arguments (no shell), hands it its whole input and reads its
// whole output.
#pragma once

#include <string>
#include <vector>

// The input is written whole before the output is read, so it must be small (a few lines).
// False when the program cannot be started or does not end normally; `output` holds what it
// printed on its standard output, and `status` its exit status (-1 when ended by a signal).
bool runProgram(const std::vector<std::string>& arguments, const std::string& input, std::string& output,
                int& status);
