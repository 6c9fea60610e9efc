// Static evaluation of a position for the side to move.
#pragma once

#include "board/board.h"
#include "eval/pawn_king_table.h"

int evaluateBoard(const Board& board, PawnKingTable& pawnKingTable);
