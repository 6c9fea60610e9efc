/*
 * Joins the two games of a pair, in whichever order they finish, by holding the first until its
 * partner arrives.
 */
#include "pairs.h"

#include <cmath>

bool recordPairedGame(PairTally& tally, int gameIndex, double firstScore) {
    int pair = gameIndex / 2;
    int halfPoints = static_cast<int>(std::lround(2 * firstScore));
    for (size_t i = 0; i < tally.unpaired.size(); i++) {
        if (tally.unpaired[i].pair != pair) continue;
        // A win and a draw, 2 + 1 half points, add to pairs[3].
        tally.counts.pairs[tally.unpaired[i].halfPoints + halfPoints]++;
        tally.unpaired.erase(tally.unpaired.begin() + i);
        return true;
    }
    tally.unpaired.push_back({pair, halfPoints});
    return false;
}

int64_t pairsCounted(const PentanomialCounts& counts) {
    int64_t pairs = 0;
    for (int64_t count : counts.pairs) pairs += count;
    return pairs;
}
