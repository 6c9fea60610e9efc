#include "uci/command_loop.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/tables.h"
#include "board/zobrist.h"
#include "eval/nnue/network.h"
#include "moves/movegen.h"
#include "moves/perft.h"
#include "uci/bench.h"
#include "uci/build_advice.h"
#include "uci/engine_name.h"
#include "uci/eval_command.h"
#include "uci/genfens_command.h"
#include "uci/info_lines.h"
#include "uci/search_commands.h"
#include "uci/tunables_command.h"
#include "uci/uci_options.h"

namespace {

void printUciIdentity(const CommandLoop& loop) {
    std::printf("id name " MORVANE_NAME "\n"
                "id author Tessaly & Brunoc\n");
    if (const char* advice = buildAdvice(thisProcessor())) std::printf("%s\n", advice);
    if (loop.builtInNet != NET_OK)
        std::printf("info string the built-in net cannot be read (%s): the hand-written evaluation is used\n",
                    netReadStatusText(loop.builtInNet));
    printOptionLines(loop);
    std::printf("uciok\n");
}

// True when the word after the depth of a perft line is "divide".
bool asksForDivide(const char* line) {
    const char* word = line + 5;
    while (*word == ' ') word++;
    if (*word == '-' || *word == '+') word++;
    while (*word >= '0' && *word <= '9') word++;
    while (*word == ' ') word++;
    return std::strncmp(word, "divide", 6) == 0 && (word[6] == '\0' || word[6] == ' ');
}

// "<move>: <count>" for each legal root move, then the total alone.
void printPerftDivide(Board& board, int depth) {
    RootMoveCount counts[MAX_MOVES];
    int moves = 0;
    uint64_t total = perftDivide(board, depth, counts, moves);
    for (int i = 0; i < moves; i++) {
        char text[6];
        moveToString(counts[i].move, text, board.isChess960);
        std::printf("%s: %llu\n", text, static_cast<unsigned long long>(counts[i].leaves));
    }
    std::printf("%llu\n", static_cast<unsigned long long>(total));
}

void perftCommand(CommandLoop& loop, const char* line) {
    int depth = std::strlen(line) > 6 ? readNumber(line + 6) : 0;
    if (asksForDivide(line)) printPerftDivide(loop.position, depth);
    else std::printf("%llu\n", static_cast<unsigned long long>(perft(loop.position, depth)));
}

}  // namespace

long long readWideNumber(const char* text) {
    while (*text == ' ') text++;
    int sign = 1;
    if (*text == '-' || *text == '+') sign = *text++ == '-' ? -1 : 1;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        int digit = *text - '0';
        value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
    }
    return sign * value;
}

int readNumber(const char* text) {
    long long value = readWideNumber(text);
    return static_cast<int>(value > INT_MAX ? INT_MAX : value < -INT_MAX ? -INT_MAX : value);
}

void startUp(CommandLoop& loop) {
    initBoardTables();
    initZobrist();
    loop.builtInNet = initNetwork();
    loop.settings = EngineSettings{};
    loop.settings.output = &UciSearchOutput;
    createDefaultSearchState(loop);
    boardFromFEN(loop.position, START_FEN, 0);
}

namespace {

// How a command's word matches a line: the whole line, the line's beginning (so "gofoo" is a go),
// or the line's first word.
enum class Match { LINE, PREFIX, WORD };

struct Command {
    const char* word;
    Match match;
    void (*run)(CommandLoop& loop, const char* line);  // nullptr: the command ends the loop
};

// Tried in this order; the first that matches runs.
const Command Commands[] = {
    {"uci", Match::LINE, [](CommandLoop& loop, const char*) { printUciIdentity(loop); }},
    {"isready", Match::LINE, [](CommandLoop&, const char*) { std::printf("readyok\n"); }},
    {"ucinewgame", Match::LINE, [](CommandLoop& loop, const char*) {
         loop.gamesBegun++;
         newGameCommand(loop);
     }},
    {"setoption", Match::PREFIX, setOptionCommand},
    {"position", Match::PREFIX, positionCommand},
    {"go", Match::PREFIX, goCommand},
    {"ponderhit", Match::LINE, [](CommandLoop& loop, const char*) { ponderhitCommand(loop); }},
    {"stop", Match::LINE, [](CommandLoop& loop, const char*) { stopCommand(loop); }},
    {"quit", Match::LINE, nullptr},
    {"perft", Match::PREFIX, perftCommand},
    {"print", Match::PREFIX, [](CommandLoop& loop, const char*) { printBoard(loop.position); }},
    {"eval", Match::LINE, [](CommandLoop& loop, const char*) { evalCommand(loop.position, loop.settings); }},
    {"bench", Match::WORD, benchCommand},
    {"genfens", Match::WORD, genfensCommand},
    {"tunables", Match::LINE, [](CommandLoop& loop, const char*) { tunablesCommand(loop.settings); }},
};

bool commandMatches(const Command& command, const char* line) {
    size_t length = std::strlen(command.word);
    if (std::strncmp(line, command.word, length) != 0) return false;
    switch (command.match) {
        case Match::LINE: return line[length] == '\0';
        case Match::PREFIX: return true;
        case Match::WORD: return line[length] == '\0' || line[length] == ' ';
    }
    return false;
}

}  // namespace

bool isCommandWord(const char* word, size_t length) {
    for (const Command& command : Commands)
        if (std::strlen(command.word) == length && std::strncmp(word, command.word, length) == 0) return true;
    return false;
}

bool executeCommand(CommandLoop& loop, const char* line) {
    for (const Command& command : Commands) {
        if (!commandMatches(command, line)) continue;
        if (!command.run) return false;
        command.run(loop, line);
        break;
    }
    std::fflush(stdout);
    return true;
}

namespace {

// Reads the next input line, of any length, without its line end; false at the end of input. The
// command ends at its first carriage return, so a line ending in CR LF reads as one ending in LF.
bool readInputLine(std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) return false;
    line.resize(std::min(line.find('\r'), line.size()));
    return true;
}

}  // namespace

void runCommandLoop(CommandLoop& loop) {
    std::string line;
    while (readInputLine(line))
        if (!executeCommand(loop, line.c_str())) return;
}
