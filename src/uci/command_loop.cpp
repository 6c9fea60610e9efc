#include "uci/command_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/tables.h"
#include "board/zobrist.h"
#include "eval/nnue/network.h"
#include "moves/movegen.h"
#include "moves/perft.h"
#include "uci/answers.h"
#include "uci/bench.h"
#include "uci/build_advice.h"
#include "uci/engine_name.h"
#include "uci/eval_command.h"
#include "uci/genfens_command.h"
#include "uci/info_lines.h"
#include "uci/line_words.h"
#include "uci/search_commands.h"
#include "uci/tunables_command.h"
#include "uci/uci_options.h"

namespace {

void printUciIdentity(const CommandLoop& loop) {
    std::printf("id name " MORVANE_NAME "\n"
                "id author Tessaly & Brunoc\n");
    if (const char* advice = buildAdvice(thisProcessor())) std::printf("%s\n", advice);
    // The failure is reported here because startUp prints nothing and only stores the status.
    if (loop.builtInNet != NET_OK)
        std::printf("info string the built-in net cannot be read (%s): the hand-written evaluation is used\n",
                    netReadStatusText(loop.builtInNet));
    printOptionLines(loop);
    // Ends the reply in the UCI protocol, so every identity and option line has to be printed
    // before it.
    std::printf("uciok\n");
}

// "<move>: <count>" for each legal root move, then the total alone.
void printPerftDivide(Board& board, int depth) {
    RootMoveCount counts[MAX_MOVES];
    int moves = 0;
    uint64_t total = perftDivide(board, depth, counts, moves);
    for (int i = 0; i < moves; i++) {
        // Room for the longest move text, five characters such as e7e8q, and its terminator.
        char text[6];
        moveToString(counts[i].move, text, board.isChess960);
        std::printf("%s: %llu\n", text, static_cast<unsigned long long>(counts[i].leaves));
    }
    std::printf("%llu\n", static_cast<unsigned long long>(total));
}

// "perft <depth> [divide]": the depth starts six characters in, after the word and a blank.
void perftCommand(CommandLoop& loop, const char* line) {
    const char* cursor = std::strlen(line) > 6 ? line + 6 : "";
    long long depth = 0;
    if (!readNumberWord("perft depth", nextToken(cursor), 0, depth)) return;
    bool divide = false;
    for (Token word = nextToken(cursor); word.length; word = nextToken(cursor)) {
        if (tokenIs(word, "divide")) divide = true;
        else answerNotTaken("perft", word);
    }
    if (divide) printPerftDivide(loop.position, saturatedInt(depth));
    else std::printf("%llu\n", static_cast<unsigned long long>(perft(loop.position, saturatedInt(depth))));
}

}  // namespace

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

// How a command's word matches a line: the line's first word, of a command that takes no other
// words (any that follow are named and passed over); the line's beginning (so "gofoo" is a go); or
// the line's first word, of a command that reads the words after it.
enum class Match { ALONE, PREFIX, WORD };

// The handler is a plain function pointer, so a lambda in the table cannot capture anything and
// takes all its state from the loop.
struct Command {
    const char* word;
    Match match;
    void (*run)(CommandLoop& loop, const char* line);  // nullptr: the command ends the loop
};

void ignore(CommandLoop&, const char*) {}

// Tried in this order; the first that matches runs.
const Command Commands[] = {
    {"uci", Match::ALONE, [](CommandLoop& loop, const char*) { printUciIdentity(loop); }},
    {"isready", Match::ALONE, [](CommandLoop&, const char*) { std::printf("readyok\n"); }},
    {"ucinewgame", Match::ALONE, [](CommandLoop& loop, const char*) {
         loop.gamesBegun++;
         newGameCommand(loop);
     }},
    {"setoption", Match::WORD, setOptionCommand},
    {"position", Match::PREFIX, positionCommand},
    {"go", Match::PREFIX, goCommand},
    {"ponderhit", Match::ALONE, [](CommandLoop& loop, const char*) { ponderhitCommand(loop); }},
    {"stop", Match::ALONE, [](CommandLoop& loop, const char*) { stopCommand(loop); }},
    {"quit", Match::ALONE, nullptr},
    {"perft", Match::PREFIX, perftCommand},
    {"print", Match::PREFIX, [](CommandLoop& loop, const char*) { printBoard(loop.position); }},
    {"eval", Match::ALONE, [](CommandLoop& loop, const char*) { evalCommand(loop.position, loop.settings); }},
    {"bench", Match::WORD, benchCommand},
    {"genfens", Match::WORD, genfensCommand},
    {"tunables", Match::ALONE, [](CommandLoop& loop, const char*) { tunablesCommand(loop.settings); }},
    // UCI's own, with nothing for this engine to do.
    {"debug", Match::WORD, ignore},
    {"register", Match::WORD, ignore},
};

bool commandMatches(const Command& command, const char* line) {
    size_t length = std::strlen(command.word);
    if (std::strncmp(line, command.word, length) != 0) return false;
    return command.match == Match::PREFIX || line[length] == '\0' || line[length] == ' ';
}

// Names each word after the command's own, which it does not take.
void answerWordsAfter(const Command& command, const char* line) {
    const char* cursor = line + std::strlen(command.word);
    for (Token word = nextToken(cursor); word.length; word = nextToken(cursor)) answerNotTaken(command.word, word);
}

// The line without the blanks before and after it.
std::string trimmedLine(const char* line) {
    while (*line == ' ') line++;
    size_t length = std::strlen(line);
    while (length && line[length - 1] == ' ') length--;
    return std::string(line, length);
}

}  // namespace

// Compares whole words whatever the entry's match kind, so "gofoo" is not a command word although
// executeCommand runs it as a go. The length is compared first, so the word needs no terminator.
bool isCommandWord(const char* word, size_t length) {
    for (const Command& command : Commands)
        if (std::strlen(command.word) == length && std::strncmp(word, command.word, length) == 0) return true;
    return false;
}

bool executeCommand(CommandLoop& loop, const char* text) {
    std::string trimmed = trimmedLine(text);
    const char* line = trimmed.c_str();
    const Command* found = nullptr;
    for (const Command& command : Commands)
        if (commandMatches(command, line)) {
            found = &command;
            break;
        }
    if (found && found->match == Match::ALONE) answerWordsAfter(*found, line);
    if (found && !found->run) {
        std::fflush(stdout);
        return false;
    }
    if (found) found->run(loop, line);
    else if (*line) answerWord("unknown command ", nextToken(line));
    std::fflush(stdout);
    return true;
}

namespace {

// Reads the next input line, of any length, without its line end; false at the end of input. The
// command ends at its first carriage return, so a line ending in CR LF reads as one ending in LF.
bool readInputLine(std::string& line) {
    line.clear();
    // An int, so that EOF stays distinct from a byte of value 255.
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // A last line without a line feed still counts as a command; only an empty read at the end of
    // input stops the loop.
    if (c == EOF && line.empty()) return false;
    // Without a carriage return find gives npos, the largest size, and the minimum leaves the line
    // as it is.
    line.resize(std::min(line.find('\r'), line.size()));
    return true;
}

}  // namespace

void runCommandLoop(CommandLoop& loop) {
    std::string line;
    while (readInputLine(line))
        if (!executeCommand(loop, line.c_str())) return;
    answerLastSearch(loop);
}
