#include "eval/evaluate.h"

// Material and placement only, until the full evaluation lands.
int evaluateBoard(const Board& board, PawnKingTable&) {
    int mg = midgameOf(board.psqtScore), eg = endgameOf(board.psqtScore);
    int score = (mg + eg) / 2;
    return (board.sideToMove == WHITE ? score : -score) + 20;
}
