// The free values of the evaluation as one flat list of parameters for the tuner. Parameter 2i is
// the midgame half of entry i, 2i + 1 its endgame half.
#pragma once

#include <vector>

#include "board/board.h"
#include "eval/king_safety.h"

int parameterCount();
bool parameterIsFree(int parameter);
// Keeps the current value plus `delta` inside the parameter's range; returns the allowed delta.
double clampToRange(int parameter, double delta);

// Entry numbers: the six half-board tables, then KingShelter, then KingStorm.
constexpr int PSQT_ENTRIES = 6 * 32;
constexpr int SHELTER_ENTRIES = 2 * 8 * 8;
constexpr int STORM_ENTRIES = 2 * 4 * 8;

inline int psqtEntry(int type, int index) { return type * 32 + index; }
inline int shelterEntry(int ownFile, int file, int distance) { return PSQT_ENTRIES + (ownFile * 8 + file) * 8 + distance; }
inline int stormEntry(int blocked, int mirroredFile, int distance) {
    return PSQT_ENTRIES + SHELTER_ENTRIES + (blocked * 4 + mirroredFile) * 8 + distance;
}

// Calls visit(parameter, count) for every use of a free entry by the position (white uses count
// +1, black uses -1; the same entry may be reported several times).
template <typename Visit>
void collectFeatures(const Board& board, Visit&& visit) {
    for (int sq = 0; sq < 64; sq++) {
        int code = board.pieceAt[sq];
        if (code == EMPTY) continue;
        int colour = pieceColour(code);
        int entry = psqtEntry(pieceType(code), halfBoardIndex(colour, sq));
        if (parameterIsFree(2 * entry) || parameterIsFree(2 * entry + 1)) visit(2 * entry, colour == WHITE ? 1 : -1);
    }
    for (int colour = WHITE; colour <= BLACK; colour++) {
        int sign = colour == WHITE ? 1 : -1;
        visitKingShelterTerms(board, colour, [&](int ownFile, int file, int ourDistance, int blocked, int mirroredFile, int theirDistance) {
            int shelter = shelterEntry(ownFile, file, ourDistance), storm = stormEntry(blocked, mirroredFile, theirDistance);
            if (parameterIsFree(2 * shelter) || parameterIsFree(2 * shelter + 1)) visit(2 * shelter, sign);
            if (parameterIsFree(2 * storm) || parameterIsFree(2 * storm + 1)) visit(2 * storm, sign);
        });
    }
}

// Prints the tables with the tuned values (current value plus delta, rounded) as C++.
void printTables(const std::vector<double>& delta);
