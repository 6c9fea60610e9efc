// Pseudo-legal generation in two families (noisy, quiet), legality, and the validity test for
// moves taken from the tables.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "moves/move.h"

// Each generator appends at list[count] and advances count; lists hold MAX_MOVES moves.
void genAllNoisyMoves(const Board& board, Move* list, int& count);
void genAllQuietMoves(const Board& board, Move* list, int& count);
void genAllLegalMoves(Board& board, Move* list, int& count);

// True when the move is one of the position's legal moves.
bool moveIsLegal(const Board& board, Move move);

// The legal move written as `text` (moveToString with the board's Chess960 flag), or MOVE_NONE.
Move legalMoveFromText(Board& board, const char* text);

// 1 when the move could have come from the generators in this position (king safety not tested).
int moveIsPseudoLegal(const Board& board, Move move);

// True when castling with our rook on rookSq is legal out of check: the path is free, no square the
// king crosses is attacked, and the king's destination is safe once king and rook stand on theirs.
bool castleIsLegal(const Board& board, int ksq, int rookSq);
