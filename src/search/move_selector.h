// The staged move selector: table move, winning noisy moves, killers, counter move, quiet moves
// by history, losing noisy moves. Moves are generated only when an earlier stage did not end the node.
#pragma once

#include "board/board.h"
#include "moves/move.h"
#include "search/thread.h"

enum {
    STAGE_TABLE = 0,
    STAGE_GENERATE_NOISY = 1,
    STAGE_GOOD_NOISY = 2,
    STAGE_KILLER_1 = 3,
    STAGE_KILLER_2 = 4,
    STAGE_COUNTER_MOVE = 5,
    STAGE_GENERATE_QUIET = 6,
    STAGE_QUIET = 7,
    STAGE_BAD_NOISY = 8,
    STAGE_DONE = 9,
};

enum { PICKER_NORMAL = 0, PICKER_NOISY = 1 };

// Ordering value of a captured piece type; 6 is the type of EMPTY.
extern const int MVVLVAValues[8];

struct MoveSelector {
    int split;      // noisy moves generated; quiet moves start here
    int noisyLeft;  // moves[0 .. noisyLeft-1]
    int quietLeft;  // moves[split .. split+quietLeft-1]
    int stage;      // where the next call resumes; after a call, where the move came from
    int height;
    int type;
    int threshold;  // exchange value a noisy move must reach to count as good
    int values[MAX_MOVES];
    Move moves[MAX_MOVES];
    Move tableMove;
    Move killer1, killer2;
    Move counterMove;
    SearchThread* thread;
};

void initMoveSelector(MoveSelector& selector, SearchThread* thread, Move tableMove, int height);
// Captures and promotions reaching `threshold` by exchange value, nothing else.
void initNoisyMoveSelector(MoveSelector& selector, SearchThread* thread, int threshold);
// The next pseudo-legal move, or MOVE_NONE. Once skipQuiets is set, killers, the counter move and
// quiet moves are left out.
Move selectNextMove(MoveSelector& selector, const Board& board, int skipQuiets);
