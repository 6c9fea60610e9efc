// Pawn-structure and king-zone masks of the evaluation.
#pragma once

#include "board/bitboard.h"

void initKingPawnFileDistance();
// KingAreaMasks and the pawn masks, after the attack tables.
void initEvalMasks();
