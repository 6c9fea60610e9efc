// The win/draw/loss model: how likely a search score is to end in a win, a draw or a loss, as
// fitted to the engine's own games with the network.
#pragma once

#include "board/board.h"

// Per mille for the side to move; the three add up to 1000.
struct WDL {
    int win, draw, loss;
};

// The model's shape: win = 1 / (1 + exp((a - score) / b)), loss the same for -score, draw the rest,
// where a and b are cubic polynomials in x = material / WDL_MATERIAL_SCALE. a > 0 keeps win + loss
// below 1.
struct WDLModel {
    double a[4];
    double b[4];
};

constexpr int WDL_MATERIAL_MIN = 17;
constexpr int WDL_MATERIAL_MAX = 78;
constexpr double WDL_MATERIAL_SCALE = 58;

// The fitted model the engine reports with.
extern const WDLModel FittedWDLModel;

// The material the model reads, both sides together: pawns 1, knights and bishops 3, rooks 5,
// queens 9, brought into WDL_MATERIAL_MIN..WDL_MATERIAL_MAX.
int wdlMaterial(int pawns, int knights, int bishops, int rooks, int queens);
int wdlMaterialOf(const Board& board);

// a and b of the model at this material.
void wdlShape(const WDLModel& model, int material, double* a, double* b);

// Win and loss chances (0..1) of a score at this material.
void wdlChances(const WDLModel& model, int score, int material, double* win, double* loss);

// The fitted model's figures for the side to move's score in this position. A mate or tablebase
// score lies so far beyond a that it gives 1000 0 0 (or 0 0 1000).
WDL wdlOfScore(int score, const Board& board);

// A position the tables prove drawn.
constexpr WDL WDL_PROVEN_DRAW{0, 1000, 0};
