// The eval command: the static evaluation of the current position, term by term.
#pragma once

#include "board/board.h"
#include "search/settings.h"

// Prints the terms of each colour and their sum, the taper (complexity, phase, endgame scale and
// blend) and the evaluation, from White's point of view and for the side to move, then the
// network's, saying which of the two the settings have the search use.
void evalCommand(const Board& position, const EngineSettings& settings);
