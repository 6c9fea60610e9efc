// The strength limit: the ladder of settings by rating, the search set-up and the seeded choice.
#include "search/strength_limit.h"

#include <algorithm>
#include <cmath>

#include "board/xorshift.h"
#include "moves/movegen.h"
#include "search/node_steps.h"

namespace {

// The ladder: each row a setting and the rating it plays at in games at 10 s + 0.1 s (see the
// README). The rows were first placed by games against the full engine and steps between rows;
// the rows from 1684 up were then moved onto the scale of another engine's calibrated limit, by
// how far the settings 1600, 2000, 2400 and 2650 scored from half against it. Between two rows
// the node budget is interpolated on a log scale, the other figures linearly; above the top row
// every rating plays as it.
struct LadderRow {
    int elo;
    int lines;
    double nodes;
    int temperature;
    int maxLoss;
};

constexpr LadderRow Ladder[] = {
    {1261, 4, 1000, 50, 220},   {1406, 4, 1590, 45, 200},   {1485, 4, 2520, 40, 180},
    {1564, 4, 4000, 35, 160},   {1686, 4, 6350, 31, 143},   {1757, 4, 10100, 26, 127},
    {1827, 4, 16000, 22, 110},  {2019, 3, 31000, 17, 90},   {2153, 3, 60000, 12, 70},
    {2398, 2, 122000, 9, 55},   {STRENGTH_ELO_TOP, 2, 250000, 6, 40},
};
constexpr int LADDER_ROWS = sizeof Ladder / sizeof Ladder[0];

uint64_t splitMix(uint64_t& state) {
    uint64_t z = mixBits(state);
    state += 0x9E3779B97F4A7C15ull;
    return z;
}

// A standard Gumbel draw: the largest of score + temperature * draw picks each line with the
// softmax chance of its score.
double gumbel(uint64_t& state) {
    double u = (static_cast<double>(splitMix(state) >> 11) + 0.5) / 9007199254740992.0;
    return -std::log(-std::log(u));
}

}  // namespace

StrengthSettings strengthSettingsAt(int elo) {
    elo = std::clamp(elo, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX);
    int row = 0;
    while (row + 2 < LADDER_ROWS && elo > Ladder[row + 1].elo) row++;
    const LadderRow& low = Ladder[row];
    const LadderRow& high = Ladder[row + 1];
    const double t = std::clamp(static_cast<double>(elo - low.elo) / (high.elo - low.elo), 0.0, 1.0);
    StrengthSettings settings;
    settings.lines = t < 0.5 ? low.lines : high.lines;
    settings.nodes = static_cast<uint64_t>(std::exp(std::log(low.nodes) + t * (std::log(high.nodes) - std::log(low.nodes))));
    settings.temperature = static_cast<int>(std::lround(low.temperature + t * (high.temperature - low.temperature)));
    settings.maxLoss = static_cast<int>(std::lround(low.maxLoss + t * (high.maxLoss - low.maxLoss)));
    return settings;
}

void limitStrength(SearchLimits& limits, const Board& board, int elo, uint64_t gamesBegun) {
    const StrengthSettings settings = strengthSettingsAt(elo);
    int rootMoves = limits.rootMoveCount;
    if (rootMoves == 0) {
        Board scratch = board;
        Move legal[MAX_MOVES];
        genAllLegalMoves(scratch, legal, rootMoves);
    }
    // The search is the limit's own whatever MultiPV asks: it shows at most the lines it searches.
    const int searched = std::min(settings.lines, rootMoves);
    limits.hiddenLines = searched - std::min(limits.multiPV, searched);
    limits.multiPV = searched;
    limits.softNodeLimit = limits.softNodeLimit ? std::min(limits.softNodeLimit, settings.nodes) : settings.nodes;
    // A depth begun under the budget may run on to twice it.
    const uint64_t hard = 2 * settings.nodes;
    limits.nodeLimit = limits.nodeLimit ? std::min(limits.nodeLimit, hard) : hard;
    limits.strengthElo = std::clamp(elo, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX);
    uint64_t state = board.key ^ (gamesBegun * 0xD1B54A32D192ED03ull);
    limits.strengthSeed = splitMix(state);
}

int chooseLimitedLine(const SearchInfo& info, const SearchLimits& limits) {
    if (info.depth == 0 || info.lineCount == 0) return -1;
    const StrengthSettings settings = strengthSettingsAt(limits.strengthElo);
    uint64_t state = limits.strengthSeed;
    int chosen = 0;
    double chosenValue = -1e300;
    for (int line = 0; line < info.lineCount; line++) {
        const double noise = settings.temperature * gumbel(state);
        if (info.lineValues[line] < info.lineValues[0] - settings.maxLoss) continue;
        const double value = info.lineValues[line] + noise;
        if (value > chosenValue) {
            chosenValue = value;
            chosen = line;
        }
    }
    return chosen;
}

bool strengthBudgetIsSpent(const SearchThread& thread) {
    const SearchLimits& limits = *thread.limits;
    return limits.strengthElo && limits.softNodeLimit && sumOverPool(&thread, &SearchThread::nodes) >= limits.softNodeLimit;
}
