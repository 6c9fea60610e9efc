// The strength limit (UCI_LimitStrength, UCI_Elo): a search of a few lines on a node budget, and a
// choice among them with an error that grows as the rating falls.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/thread.h"

// The ratings the limit offers; UCI_Elo's default.
constexpr int STRENGTH_ELO_MIN = 1400;
constexpr int STRENGTH_ELO_MAX = 2650;
constexpr int STRENGTH_ELO_DEFAULT = 2000;
// The rating of the strongest setting of the ladder: the ratings above it play as it.
constexpr int STRENGTH_ELO_TOP = 2531;

// What the limit does at one rating: the root lines searched, the nodes after which no new depth
// starts, the spread of the error added to each line's score (a Gumbel draw times this, in
// centipawns, so that a line is chosen as in a softmax of its score at this temperature), and the
// most a chosen line may score below the best.
struct StrengthSettings {
    int lines;
    uint64_t nodes;
    int temperature;
    int maxLoss;
};

// The settings at a rating (brought into the offered range), between the rows of the ladder.
StrengthSettings strengthSettingsAt(int elo);

// Sets up a search's limits for play at `elo`: the root lines of the rating (MultiPV shows at most
// these), the node budget (a node limit of the go line stays when it is smaller), and the seed of
// the choice, from the position's key and the number of games begun (ucinewgame) so far. The
// search runs on one thread, so that neither MultiPV nor Threads changes what it plays.
void limitStrength(SearchLimits& limits, const Board& board, int elo, uint64_t gamesBegun);

// The strength limit's line among the lines of the last completed depth; -1 when no depth was
// completed.
int chooseLimitedLine(const SearchInfo& info, const SearchLimits& limits);

// Whether a strength-limited search has spent its node budget, so starts no new depth; this holds
// while pondering too, where the clock's rules wait for "ponderhit".
bool strengthBudgetIsSpent(const SearchThread& thread);
