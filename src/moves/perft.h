// Perft: the legal move paths of a position counted to a depth, in total or per root move.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "moves/move.h"

// The count of one root move's subtree.
struct RootMoveCount {
    Move move;
    uint64_t leaves;
};

// Leaves of the legal move tree to `depth` (1 at depth 0 and below). The depth is cut to what the
// board's key history can still hold. The board is unchanged on return.
uint64_t perft(Board& board, int depth);

// The same count split by root move: writes each legal root move with its leaves into `out`
// (MAX_MOVES entries), in generation order, sets `moveCount` (0 at depth 0 and below) and returns
// the total, which equals perft's.
uint64_t perftDivide(Board& board, int depth, RootMoveCount* out, int& moveCount);

// The legal moves of the position, counted without making them.
uint64_t legalMoveCount(const Board& board);
