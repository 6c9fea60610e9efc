// One self-play game of the data generator: the searched moves, the adjudication and the positions
// kept as training records (the openings are the engine's, search/openings.h).
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "search/openings.h"
#include "search/settings.h"
#include "search/thread.h"
#include "training/training_record.h"

struct SelfPlaySettings {
    uint64_t softNodes = 5000;   // no new depth starts past this many nodes
    uint64_t hardNodeFactor = 2;  // the search stops at softNodes times this, inside a depth
    double chess960Share = 0;    // the share of games started from a random Chess960 position
    bool useTablebases = false;  // adjudicate by the tables once few enough pieces remain
    EngineSettings search;       // the option values of every search of the games, silent
};

// Every rule that ends a game, and how the generator tells them apart in its counts.
enum class GameEnding { CHECKMATE, STALEMATE, DRAW_RULE, TABLEBASE, WIN_SCORE, DRAW_SCORE, PLY_CAP };
constexpr int GAME_ENDING_COUNT = 7;
// The endings' names in the generator's summary.
extern const char* const GameEndingNames[GAME_ENDING_COUNT];

struct SelfPlayGame {
    std::vector<TrainingRecord> records;  // the kept positions, with the game's result filled in
    int whiteResult = 1;                  // 0 lost, 1 drawn, 2 won, for White
    int plies = 0;                        // from the start position, the opening included
    GameEnding ending = GameEnding::PLY_CAP;
    uint64_t searches = 0;  // searched moves, the kept opening's search the first (rejected openings' left out)
    uint64_t nodes = 0;     // over those searches
};

// Adjudication: a mate score wins at once; a score this large (White's view, either sign) for
// WIN_PLIES plies in a row wins; a score this small for DRAW_PLIES plies in a row from move
// DRAW_FROM_MOVE on draws.
constexpr int WIN_SCORE = 2500;
constexpr int WIN_PLIES = 4;
constexpr int DRAW_SCORE = 10;
constexpr int DRAW_PLIES = 12;
constexpr int DRAW_FROM_MOVE = 40;
constexpr int GAME_PLY_CAP = 400;

// Scores this far from zero are mates or tablebase wins, never kept.
constexpr int MATE_RANGE = MATE_LIMIT - MAX_PLY;

// The limits of one silent searched move.
SearchLimits moveSearchLimits(const SelfPlaySettings& settings);

// Plays the game from `start` to its end. `opening` is the search that kept the opening, made
// under moveSearchLimits(settings) with a fresh table and pool: it gives the first move, and the
// game goes on with the table, the pool and its node count as that search left them.
void playSelfPlayGame(SearchThread* pool, const SelfPlaySettings& settings, const Board& start,
                      const OpeningSearch& opening, SelfPlayGame& game);
