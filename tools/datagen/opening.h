// Random openings for self-play: a few random legal plies from the start position or from a
// random Chess960 start, drawn from a seeded generator.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/xorshift.h"

// A generator for one game of one worker: every (seed, worker, game) gives its own sequence.
XorShiftRandom gameRandom(uint64_t seed, int worker, uint64_t game);

// A uniformly random Chess960 back rank (bishops on opposite colours, the king between the
// rooks), as the letters of White's pieces from file a to file h.
void randomBackRank(XorShiftRandom& random, char out[8]);

// The start position of that back rank for both sides, castling rights by rook files.
void backRankFEN(const char backRank[8], char* out);

// Sets up the start position (a random Chess960 one when `chess960`) and plays `plies` random
// legal moves; false when a position without legal moves is reached on the way or at the end.
bool playRandomOpening(Board& board, XorShiftRandom& random, int plies, bool chess960);

// After an irreversible move the key history before it can never repeat: dropping it keeps long
// games inside the history's room.
void trimKeyHistory(Board& board);
