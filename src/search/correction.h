// The correction of the static evaluation, part of the net's rule set: per-thread tables that learn
// how far the search's results lie from the raw evaluation in positions alike by their pawns, by
// each side's other pieces, and by the two moves that led to them.
#pragma once

#include <cstdint>

#include "board/board.h"

constexpr int CORRECTION_ENTRIES = 16384;  // per side to move, in each keyed table
constexpr int CORRECTION_GRAIN = 16;       // an entry counts sixteenths of a centipawn, at most CorrectionLimit

struct CorrectionTables {
    int16_t pawns[2][CORRECTION_ENTRIES];
    int16_t pieces[2][2][CORRECTION_ENTRIES];  // [side to move][colour of the pieces]
    int16_t continuation[6][64][6][64];        // the move two plies back, then the last move
};

struct SearchThread;

// The raw evaluation of the thread's board at `height`, corrected by what the tables learnt.
int correctedEval(SearchThread& thread, int height, int rawEval);

// After a node whose result `best` came with `bound` at `depth`: moves the tables toward the distance
// between it and the raw evaluation, unless the bound leaves the corrected evaluation possibly right.
void updateCorrection(SearchThread& thread, int height, int depth, int best, int rawEval, int corrected,
                      int bound);
