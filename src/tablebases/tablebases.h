// Syzygy endgame tablebases: what the rest of the engine calls.
#pragma once

#include <atomic>

#include "board/board.h"
#include "moves/move.h"

// Largest piece count of any registered table; 0 when none is registered.
extern int TB_LARGEST;

// The SyzygyProbeLimit option: positions with more pieces than this are never probed. Atomic,
// since the option may be set while search threads read it; they read it relaxed.
extern std::atomic<int> TB_PROBE_LIMIT;

// The Syzygy50MoveRule option: when false, cursed wins and blessed losses count as wins and
// losses, for play where the fifty-move rule does not hold.
extern std::atomic<bool> TB_FIFTY_MOVE_RULE;

// The largest piece count the engine probes: the smaller of the limit and the largest table.
inline int largestProbedTable() {
    int limit = TB_PROBE_LIMIT.load(std::memory_order_relaxed);
    return TB_LARGEST < limit ? TB_LARGEST : limit;
}

// Registers the tables found in the ';'-separated directories of the SyzygyPath option.
void init_tb(const char* paths);

// Win/draw/loss (-2..2) for the side to move, read with halfmoves 0 and no en-passant square, as
// the search probes inside the tree; *success is 0 when no table answers. Without the fifty-move
// rule a cursed win reads as a win (2) and a blessed loss as a loss (-2).
int probeWDLForSearch(const Board& board, int* success);

// The root tablebase step: decides the move of a tablebase position without a search, printing
// its info line. Returns false (printing no info line) when it cannot.
bool chooseTablebaseMove(const Board& board, Move* bestMove, Move* ponderMove);
