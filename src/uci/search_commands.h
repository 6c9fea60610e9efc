// The commands that reach the search: go, stop, ponderhit, ucinewgame and the search options.
#pragma once

#include "uci/command_loop.h"

void goCommand(CommandLoop& loop, const char* line);
void stopCommand(CommandLoop& loop);
// At the end of the commands (of the input or of the arguments): a search still running with
// limits runs to them, an infinite or ponder search is stopped, and either way its bestmove line
// is out before this returns.
void answerLastSearch(CommandLoop& loop);
void ponderhitCommand(CommandLoop& loop);
void newGameCommand(CommandLoop& loop);
// The options that replace what a search depends on; each first ends a search still running.
// Hash and Threads return false, having said why, when the new table or pool cannot be had.
bool setHashOption(CommandLoop& loop, int megabytes);
bool setThreadsOption(CommandLoop& loop, int count);
// Each entry of the ';'-separated list that is no folder is named in an info string line.
void setSyzygyPathOption(CommandLoop& loop, const char* paths);
// A change of evaluator empties the transposition table, whose entries hold the evaluations and
// scores of the evaluator that stored them; so does a new net while the net is in use. The net is
// refused, with the reason, while no net could be read.
bool setUseNNUEOption(CommandLoop& loop, bool useNet);
// False, having said why, when the file is not a net of this shape; the current net then stays.
// An empty path (or "<empty>") puts the built-in net back, when it can be read.
bool setEvalFileOption(CommandLoop& loop, const char* path);
// One of the search's tunable values (TunableId), in the settings' set of the evaluator in use.
void setTunableOption(CommandLoop& loop, int id, int value);
// Replaces the transposition table; when that fails, says so and keeps the previous table.
bool resizeHashTable(int megabytes);

// A command that must find the same whatever the session set (bench, genfens) searches with a pool
// and a table of its own. This ends a search still running, then runs job(pool, argument) on the
// main thread of a new pool of `threads` with a table of `megabytes`; afterwards the session's pool
// is in force again, with a table of the session's size. False, having said why, when the pool or
// the table cannot be had.
using OwnSearchJob = void (*)(SearchThread* pool, void* argument);
bool runOnOwnSearchState(CommandLoop& loop, int threads, int megabytes, OwnSearchJob job, void* argument);
// The default transposition table, evaluation and thread pool.
void createDefaultSearchState(CommandLoop& loop);
// The evaluation the engine starts with and advertises: the network when DEFAULT_USE_NNUE asks for
// it and the built-in net could be read, else the hand-written evaluation.
bool startsWithNet(const CommandLoop& loop);
