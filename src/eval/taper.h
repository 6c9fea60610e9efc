// From the packed total to one number: complexity, game phase, drawish scaling and the blend.
#pragma once

#include "board/board.h"
#include "board/score.h"

// The endgame correction for how drawish the material is; never moves eg past zero.
int complexityAdjustment(const Board& board, int eg);
// 0 with the full set of pieces, 256 with none; negative with extra promoted pieces.
int gamePhase(const Board& board);
// The scale of the endgame share out of ScaleFull: lower for known drawish endings.
int endgameScale(const Board& board, int eg);
// The endgame share phase * eg after scaling down known drawish endings.
int scaledEndgameShare(const Board& board, int phase, int eg);

// Every step from the packed total to the blended score, for the eval command's account.
struct TaperSteps {
    int complexity;         // the endgame correction
    int midgame, endgame;   // the total after it
    int phase;
    int scale;              // out of ScaleFull
    int blended;            // from white's point of view, tempo not included
};
TaperSteps taperSteps(const Board& board, PackedScore eval);

// The blended score from white's point of view, tempo not included.
int taperedScore(const Board& board, PackedScore eval);
