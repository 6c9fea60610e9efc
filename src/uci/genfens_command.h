// The genfens command: openings for games, printed one a line for a testing framework.
#pragma once

#include <string>

#include "uci/command_loop.h"

// "genfens N seed S book <None|FILE> [more words]": N lines "info string genfens FEN", each an
// opening drawn by the seed: random plies from the start position (a random Chess960 one with
// UCI_Chess960), or up to two from a position of the book, kept when in play and balanced. A bad
// count or seed, or a book that cannot be read, is refused with an info string line.
void genfensCommand(CommandLoop& loop, const char* line);

// The FEN text of a line of an EPD book: its first four fields, then its counters when the two
// fields after them are numbers (as in a FEN line), else "0 1"; EPD operations are ignored. Empty
// when the line has fewer than four fields.
std::string fenOfBookLine(const std::string& line);
