// Moves in standard algebraic notation, as games in PGN write them, read against a position.
#pragma once

#include "board/board.h"
#include "moves/move.h"

// The legal move that `san` names in `board` ("Nbd7", "exd6", "O-O-O", "e8=Q+", "Rxh4#"; castling
// also with zeros), or MOVE_NONE when it names none or more than one. Check and mate marks are
// optional and not checked; the capture mark is optional too.
Move moveFromSAN(Board& board, const char* san);
