// Game pairs: the two games of one opening with the colours reversed (games 2k and 2k + 1 are pair
// k), counted by engine 1's points in them. Pairing cancels most of what the opening gives one
// colour, so a score by pairs has a smaller error than one by games.
#pragma once

#include <cstdint>
#include <vector>

// Pairs by engine 1's points in them, in half points: 0, 1/2, 1, 3/2 and 2 points.
constexpr int PAIR_OUTCOMES = 5;
struct PentanomialCounts {
    int64_t pairs[PAIR_OUTCOMES] = {};
};

// A game whose partner in its pair has not finished yet.
struct UnpairedGame {
    int pair;
    int halfPoints;  // engine 1's
};

// Games recorded as they finish, in any order; a pair counts once both its games are in.
struct PairTally {
    std::vector<UnpairedGame> unpaired;
    PentanomialCounts counts;
};

// Records game `gameIndex` with engine 1's points in it; true when that completed a pair.
bool recordPairedGame(PairTally& tally, int gameIndex, double firstScore);
int64_t pairsCounted(const PentanomialCounts& counts);
