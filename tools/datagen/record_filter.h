// Which searched positions become training records: one rule for the generator's own games and
// for games imported from PGN.
#pragma once

#include <cstdlib>

#include "board/board.h"
#include "datagen/self_play.h"
#include "moves/move.h"
#include "search/history.h"

enum class PositionSkip { KEPT, MATE_SCORE, IN_CHECK, NOT_QUIET };
constexpr int POSITION_SKIP_COUNT = 4;

// Kept: a score that is no mate or tablebase score (`value`, the side to move's), the side to
// move not in check, and the move played from it quiet.
inline PositionSkip searchedPositionSkip(const Board& board, Move played, int value) {
    if (std::abs(value) >= MATE_RANGE) return PositionSkip::MATE_SCORE;
    if (board.checkers) return PositionSkip::IN_CHECK;
    if (!moveIsQuiet(board, played)) return PositionSkip::NOT_QUIET;
    return PositionSkip::KEPT;
}
