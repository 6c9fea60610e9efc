// The rules the match program judges games by, on top of the engine's own move generator.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "moves/move.h"

enum class GameEnd { NONE, CHECKMATE, STALEMATE, REPETITION, FIFTY_MOVES, INSUFFICIENT_MATERIAL };

// A game in progress: the current board and the keys of every position since the last capture or
// pawn move, for the repetition rule.
struct GamePosition {
    Board board;
    std::vector<uint64_t> reversibleKeys;
    int chess960 = 0;
};

bool setUpPosition(GamePosition& position, const std::string& fen, int chess960);
// The legal move whose UCI text is `text`, or MOVE_NONE.
Move legalMoveFromText(GamePosition& position, const std::string& text);
// The move in standard algebraic notation, check and mate marks included.
std::string sanOf(GamePosition& position, Move move);
void playMove(GamePosition& position, Move move);
// How the game ends in this position, if it does (mate and stalemate before the draw rules).
GameEnd gameEndOf(GamePosition& position);
const char* gameEndText(GameEnd end);
