// The search's info lines as UCI writes them: the line of each searched variation, the root move
// being searched, the tablebase root move, with the score's text and the model's figures.
#pragma once

#include "eval/wdl_model.h"
#include "search/search_output.h"

// The printer of every search the UCI layer starts.
extern const SearchOutput UciSearchOutput;

// The score part of an info line for `value` seen in the window (alpha, beta): "cp 35",
// "cp 19990" (a tablebase win, centipawnsShown), "mate 2", "mate -1", each followed by
// " lowerbound ", " upperbound " or " ".
void formatScore(int value, int alpha, int beta, char* out);

// The centipawns an info line shows for a score that is no mate: the score itself, or for a
// tablebase result tablebaseWinIn(n), TB_WIN_SHOWN - n (negated for a loss).
int centipawnsShown(int value);

// "wdl W D L " (at most 24 bytes with its terminator) when `shown`, else an empty text.
void formatWDL(const WDL& wdl, bool shown, char* out);
