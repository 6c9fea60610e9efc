// Moves written as text, played on boards in tests (by the engine's own generator).
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

inline int legalMoveCount(Board& board) {
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    return count;
}

// The legal move of `board` written as `text`, or MOVE_NONE.
inline Move legalMoveFromText(Board& board, const std::string& text) { return legalMoveFromText(board, text.c_str()); }

// Plays the moves on the board; false at the first that is not legal there.
inline bool playMoves(Board& board, const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
        Move move = legalMoveFromText(board, text);
        if (move == MOVE_NONE) return false;
        UndoRecord undo;
        applyMove(board, move, undo);
    }
    return true;
}

inline bool isCheckmate(Board& board) { return legalMoveCount(board) == 0 && board.checkers != 0; }
