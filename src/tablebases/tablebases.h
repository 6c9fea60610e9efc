// Syzygy endgame tablebases: what the rest of the engine calls.
#pragma once

#include "board/board.h"
#include "board/score_limits.h"
#include "moves/move.h"

// Largest piece count of any registered table; 0 when none is registered.
extern int TB_LARGEST;

// The values of the tablebase options that the probes read, handed to them by their caller.
struct TablebaseSettings {
    // SyzygyProbeDepth: the least depth at which the search probes the largest tables.
    int TB_PROBE_DEPTH = 0;
    // SyzygyProbeLimit: positions with more pieces than this are never probed.
    int TB_PROBE_LIMIT = 7;
    // Syzygy50MoveRule: when false, cursed wins and blessed losses count as wins and losses, for
    // play where the fifty-move rule does not hold.
    bool TB_FIFTY_MOVE_RULE = true;
};

// The largest piece count the engine probes: the smaller of the limit and the largest table.
inline int largestProbedTable(const TablebaseSettings& settings) {
    return TB_LARGEST < settings.TB_PROBE_LIMIT ? TB_LARGEST : settings.TB_PROBE_LIMIT;
}

// Registers the tables found in the ';'-separated directories of the SyzygyPath option.
void init_tb(const char* paths);

// Win/draw/loss (-2..2) for the side to move, read with halfmoves 0 and no en-passant square, as
// the search probes inside the tree; *success is 0 when no table answers. Without the fifty-move
// rule a cursed win reads as a win (2) and a blessed loss as a loss (-2).
int probeWDLForSearch(const Board& board, const TablebaseSettings& settings, int* success);

// The move the root tablebase step decided, and the score its info line shows.
struct TablebaseRootMove {
    Move move;
    int score;
};

// The root tablebase step: decides the move of a tablebase position without a search. Returns
// false when it cannot.
bool chooseTablebaseMove(const Board& board, const TablebaseSettings& settings, TablebaseRootMove* chosen);

// How the tables rate each of the `count` legal root moves, from the side to move's view: n > 0
// wins with the next capture, pawn move or mate n plies from the root, 0 draws, -n loses so; a
// cursed win or blessed loss lies more than 100 plies away. False when the tables do not cover
// the root (castling rights, too many pieces, a missing or damaged table).
bool scoreRootMovesByTablebase(const Board& board, const TablebaseSettings& settings, const Move* moves, int count,
                               int* scores);

// A root move's rating as a result: the rating itself when the win or loss stands (always, without
// the fifty-move rule), 0 when the rule draws it, counted from the root's fifty-move counter.
int tablebaseOutcome(int moveScore, int halfmoves, const TablebaseSettings& settings);
