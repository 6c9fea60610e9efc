// Reading the engine's "info" lines in the end-to-end tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

struct InfoLine {
    int depth = 0;
    int multipv = 0;
    bool mate = false;  // score mate N, else score cp N
    int score = 0;
    bool bounded = false;  // lowerbound or upperbound
    std::vector<std::string> pv;
};

// False for lines that are not search info lines (currmove lines, info strings, others).
inline bool parseInfoLine(const std::string& text, InfoLine& info) {
    std::istringstream in(text);
    std::string word;
    if (!(in >> word) || word != "info") return false;
    info = InfoLine();
    bool hasScore = false;
    while (in >> word) {
        if (word == "depth") in >> info.depth;
        else if (word == "multipv") in >> info.multipv;
        else if (word == "score") {
            in >> word >> info.score;
            info.mate = word == "mate";
            hasScore = true;
        } else if (word == "lowerbound" || word == "upperbound") info.bounded = true;
        else if (word == "pv") {
            while (in >> word) info.pv.push_back(word);
        }
    }
    return hasScore;
}

// The legal move of `board` written as `text`, or MOVE_NONE.
inline Move legalMoveFromText(Board& board, const std::string& text) {
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    for (int i = 0; i < count; i++) {
        char buffer[6];
        moveToString(moves[i], buffer, board.isChess960);
        if (text == buffer) return moves[i];
    }
    return MOVE_NONE;
}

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

inline bool isCheckmate(Board& board) {
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    return count == 0 && board.checkers != 0;
}
