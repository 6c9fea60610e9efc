// The fixed points of the score scale, in centipawns from the side to move's view: mate, the
// tablebase results just inside it, the deepest height and the marker of a missing evaluation.
#pragma once

constexpr int MATE = 32000;
constexpr int MATE_LIMIT = 31871;
constexpr int MAX_PLY = 128;
constexpr int VALUE_NONE = 32001;

// A tablebase win this many plies away (its height in the search, its distance to zero at the
// root) scores just inside the mate scores; the loss is its negation.
constexpr int tablebaseWinIn(int plies) { return MATE_LIMIT - plies; }

// An info line shows a tablebase win n plies away as TB_WIN_SHOWN - n centipawns and the loss as
// its negation: above every evaluation a game reaches, below the mate scores.
constexpr int TB_WIN_SHOWN = 20000;

// The moves to mate that a score beyond MATE_LIMIT stands for: positive when the side to move
// mates, negative when it is mated.
constexpr int mateInMoves(int value) { return value > 0 ? (MATE + 1 - value) / 2 : (-MATE - value) / 2; }
