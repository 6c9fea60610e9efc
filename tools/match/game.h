// One game between two UCI engines under a clock the match program keeps itself.
#pragma once

#include <cstdint>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine_process.h"

struct EngineSetup {
    std::string path;
    std::string name;  // from "id name" unless given
    std::vector<std::pair<std::string, std::string>> options;
};

struct TimeControl {
    int64_t baseMs = 8000;
    int64_t incrementMs = 80;
    int movesToGo = 0;  // 0: the base covers the whole game
};

struct GameSettings {
    TimeControl clock;
    int chess960 = 0;
    bool ponder = false;
    int64_t hangMarginMs = 10000;  // how long past its clock an engine may go silent before it hangs
    int64_t nodesPerMove = 0;      // 0: the clock; otherwise every move is "go nodes N" and no clock runs
};

// One engine of a worker, started once and restarted after it fails.
struct EngineSlot {
    EngineSetup setup;
    EngineProcess process;
    bool running = false;
    std::string idName;
    std::vector<std::string> recentLines;  // the last lines it sent, shown when it fails
};

enum class Failure { NONE, TIME, ILLEGAL, CRASH, HANG };

struct GameRecord {
    std::string fen;
    std::vector<std::string> sanMoves;
    std::string result;       // "1-0", "0-1", "1/2-1/2"
    std::string termination;  // why the game ended
    int firstIsWhite = 1;
    double firstScore = 0;  // engine 1's points
    Failure failure = Failure::NONE;
    int failedEngine = -1;       // 0 or 1 (engine slot) when failure != NONE
    Failure quietFailure = Failure::NONE;  // a failure after the result was settled (while pondering out)
    int quietFailedEngine = -1;
    std::string diagnosis;  // position, commands and engine lines around a failure
    int ponderHits = 0, ponderMisses = 0;
    int64_t leastTimeLeftMs = INT64_MAX;  // the smallest clock reading after any move of the game
};

// Starts the engine if needed and waits for "uciok" and "readyok"; false when it fails.
bool prepareEngine(EngineSlot& slot);
// Plays one game from `fen`; slots[0] is engine 1, white when `firstIsWhite`.
GameRecord playGame(EngineSlot* slots, const std::string& fen, int firstIsWhite, const GameSettings& settings);
