// The program's arguments made into command lines and run.
#include "uci/argument_commands.h"

#include <cstring>

#include "uci/search_commands.h"

std::vector<std::string> argumentCommandLines(int count, const char* const* arguments) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++) {
        const char* argument = arguments[i];
        // strcspn measures the argument's first word, so the single argument "go depth 5" and the
        // three arguments go, depth and 5 both give the line "go depth 5".
        if (lines.empty() || isCommandWord(argument, std::strcspn(argument, " "))) lines.emplace_back(argument);
        else lines.back().append(" ").append(argument);
    }
    // Cutting after the joining also drops any arguments that were appended behind a line break.
    for (std::string& line : lines) line.resize(std::strcspn(line.c_str(), "\r\n"));
    return lines;
}

void runArgumentCommands(CommandLoop& loop, int count, const char* const* arguments) {
    for (const std::string& line : argumentCommandLines(count, arguments))
        if (!executeCommand(loop, line.c_str())) return;
    answerLastSearch(loop);
}
