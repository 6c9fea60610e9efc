// Static exchange evaluation: does a move win at least a given amount of material once both sides
// have exchanged on its destination with their cheapest pieces?
#pragma once

#include "board/board.h"
#include "moves/move.h"

// Exchange values by piece type; the two spare slots (6 is the type of EMPTY) are worth nothing.
extern const int SEEPieceValues[8];

// 1 when the side to move, playing the pseudo-legal `move`, ends the exchange on its destination
// with a material balance of at least `threshold` (which may be negative), else 0.
int staticExchangeEvaluation(const Board& board, Move move, int threshold);
