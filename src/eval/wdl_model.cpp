// The win/draw/loss model and its fitted coefficients (tools/wdl_fit fits them).
#include "eval/wdl_model.h"

#include <algorithm>
#include <cmath>

// Fitted by morvane-wdl-fit to 1.54 million positions of the built-in net's self-play games (5000
// nodes a move); the README shows how well it fits.
const WDLModel FittedWDLModel = {
    {-52.636, 328.172, -551.766, 381.054},
    {57.015, -113.446, 92.740, 62.254},
};

int wdlMaterial(int pawns, int knights, int bishops, int rooks, int queens) {
    // The full starting set gives 16 + 12 + 12 + 20 + 18 = 78, the upper bound; extra promoted
    // pieces could exceed it, and bare endings fall below the lower one.
    int material = pawns + 3 * knights + 3 * bishops + 5 * rooks + 9 * queens;
    return std::clamp(material, WDL_MATERIAL_MIN, WDL_MATERIAL_MAX);
}

int wdlMaterialOf(const Board& board) {
    return wdlMaterial(popcount(board.byType[PAWN]), popcount(board.byType[KNIGHT]), popcount(board.byType[BISHOP]),
                       popcount(board.byType[ROOK]), popcount(board.byType[QUEEN]));
}

void wdlShape(const WDLModel& model, int material, double* a, double* b) {
    // The scale is a double, so this is no integer division. Material 58 gives x = 1, where each
    // cubic is the sum of its coefficients: a is about 104.8 and b about 98.6.
    const double x = material / WDL_MATERIAL_SCALE;
    *a = ((model.a[0] * x + model.a[1]) * x + model.a[2]) * x + model.a[3];
    *b = ((model.b[0] * x + model.b[1]) * x + model.b[2]) * x + model.b[3];
}

void wdlChances(const WDLModel& model, int score, int material, double* win, double* loss) {
    // A score equal to a gives a win chance of exactly one half; b sets how fast the chance
    // changes around it.
    double a, b;
    wdlShape(model, material, &a, &b);
    *win = 1 / (1 + std::exp((a - score) / b));
    *loss = 1 / (1 + std::exp((a + score) / b));
}

WDL wdlOfScore(int score, const Board& board) {
    double win, loss;
    wdlChances(FittedWDLModel, score, wdlMaterialOf(board), &win, &loss);
    WDL wdl;
    wdl.win = static_cast<int>(std::lround(1000 * win));
    wdl.loss = static_cast<int>(std::lround(1000 * loss));
    // The draw takes what the two rounded figures leave: 235 and 100 give 665. The floor keeps
    // rounding from making it negative.
    wdl.draw = std::max(0, 1000 - wdl.win - wdl.loss);
    return wdl;
}
