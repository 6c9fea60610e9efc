// A PGN game replayed into training records: from its FEN tag (Chess960 by its Variant tag) or
// the start position, each move's position kept by the generator's rule with the score of the
// move's comment and the game's result.
#pragma once

#include <cstdint>
#include <vector>

#include "datagen/pgn_reader.h"
#include "datagen/record_filter.h"
#include "training/training_record.h"

// Why a game gives no records.
enum class GameSkip {
    NONE,
    DAMAGED,        // not PGN somewhere, cut off, or its result tag and marker disagree
    UNFINISHED,     // no result ("*" or none)
    TIME_FORFEIT,   // ended by its Termination tag: the result says nothing of the positions
    ILLEGAL_MOVE,
    DISCONNECTION,
    OTHER_VARIANT,  // neither standard chess nor Chess960
    BAD_START,      // a FEN tag the engine cannot set up
    NOT_REPLAYED,   // a move that is no legal move of its position
};
constexpr int GAME_SKIP_COUNT = 9;
// Their names in the import's summary.
extern const char* const GameSkipNames[GAME_SKIP_COUNT];

struct ImportCounts {
    uint64_t games[GAME_SKIP_COUNT] = {};          // by why they were skipped; NONE: imported
    uint64_t positions[POSITION_SKIP_COUNT] = {};  // moves of imported games with a score, by the rule
    uint64_t bookMoves = 0;                        // moves of imported games commented "book"
    uint64_t unscoredMoves = 0;                    // the other moves of imported games without a score
};

// Appends the game's records to `records` and counts it; returns why it gives none (NONE when
// it is imported, though it may keep no position).
GameSkip importGame(const PgnGame& game, std::vector<TrainingRecord>& records, ImportCounts& counts);
