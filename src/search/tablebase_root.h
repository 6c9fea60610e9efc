// Analysis of a position the tablebases cover: the root moves ranked by the tables, the MultiPV
// lines taken best rank first, the score a line shows and a line continued where the tables cut it.
#pragma once

#include "search/thread.h"
#include "tablebases/tablebases.h"

struct TablebaseRoot {
    int count;
    Move moves[MAX_MOVES];  // best ranked first
    int scores[MAX_MOVES];  // the tables' rating of each move (scoreRootMovesByTablebase)
    int halfmoves;          // the root's fifty-move counter
};

// Ranks the moves the root may search (the limits' root moves, else every legal move) by the
// tables. False when the tables do not cover the root.
bool rankRootByTablebase(const Board& board, const SearchLimits& limits, const TablebaseSettings& settings,
                         TablebaseRoot& root);

// Whether the line under way at the root leaves `move` out: each line searches only the moves of
// the best rank that the earlier lines of the depth left, so the lines come best rank first.
bool outsideLineRank(const SearchThread* thread, Move move);

// The tables' result for a root move as a signed distance in plies (tablebaseOutcome): positive
// for a win, negative for a loss, 0 for a draw.
int tablebaseOutcomeOf(const TablebaseRoot& root, Move move, const TablebaseSettings& settings);

// Continues a line of one move by the tables' reply when the search ended it there (on a probe or
// a draw it foresaw) and play goes on: a legal reply, material to mate, the fifty-move rule not
// reached.
void continueLineByTablebase(const Board& root, const TablebaseSettings& settings, PVLine& pv);
