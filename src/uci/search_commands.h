// The commands that reach the search: go, stop, ponderhit, ucinewgame and the search options.
#pragma once

#include "uci/command_loop.h"

void goCommand(CommandLoop& loop, const char* line);
void stopCommand(CommandLoop& loop);
void ponderhitCommand(CommandLoop& loop);
void newGameCommand(CommandLoop& loop);
// Hash, Threads, MoveOverhead, SyzygyPath and SyzygyProbeDepth; each prints its own reply.
void setSearchOptions(CommandLoop& loop, const char* line);
// Replaces the transposition table; when that fails, says so and keeps the previous table.
bool resizeHashTable(int megabytes);
// Tables of the search filled at start-up (after the piece-square table), then the default
// transposition table and thread pool.
void initSearchTables();
void createDefaultSearchState(CommandLoop& loop);
