// The UCI command loop and the state it owns.
#pragma once

#include <cstddef>

#include "board/board.h"
#include "eval/nnue/net_format.h"
#include "search/settings.h"
#include "search/thread.h"
#include "uci/go_command.h"

struct CommandLoop {
    Board position;
    EngineSettings settings;  // the options' values, a copy handed to each search
    SearchThread* pool;
    GoRequest request;      // reused by every go, once its go job has returned
    bool goJobOutstanding;  // a go job handed to the pool's main thread and not yet waited for
    NetReadStatus builtInNet;  // how the built-in net read at start-up
    bool tunableOptions = false;  // the tuning build: the search's tunable values are options too
    uint64_t gamesBegun = 0;     // ucinewgame commands so far, for the strength limit's choices
};

// Fills every global table and sets up the start position; prints nothing.
void startUp(CommandLoop& loop);

// Reads commands until "quit" or the end of input. At the end of input a search still running is
// answered first (see answerLastSearch); "quit" ends at once.
void runCommandLoop(CommandLoop& loop);

// Executes one command line (already cut at its line end; blanks around it do not count). A line
// that is no command, or words a command does not take, are answered with an info string line.
// Returns false for "quit".
bool executeCommand(CommandLoop& loop, const char* line);

// True when the `length` characters at `word` are the word of a command the loop knows.
bool isCommandWord(const char* word, size_t length);

// The position command: sets up the FEN or start position and plays the move list.
void positionCommand(CommandLoop& loop, const char* line);
