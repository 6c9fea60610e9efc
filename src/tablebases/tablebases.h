// Syzygy endgame tablebases: what the rest of the engine calls.
#pragma once

#include "board/board.h"
#include "moves/move.h"

// Largest piece count of any registered table; 0 when none is registered.
extern int TB_LARGEST;

// Registers the tables found in the ';'-separated directories of the SyzygyPath option.
void init_tb(const char* paths);

// Win/draw/loss (-2..2) for the side to move, read with halfmoves 0 and no en-passant square, as
// the search probes inside the tree; *success is 0 when no table answers.
int probeWDLForSearch(const Board& board, int* success);

// The root tablebase step: decides the move of a tablebase position without a search, printing
// its info line. Returns false (printing no info line) when it cannot.
bool chooseTablebaseMove(const Board& board, Move* bestMove, Move* ponderMove);
