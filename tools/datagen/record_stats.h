// Figures over training record files, to check a data set: how many records, how many of them
// hold no position the engine accepts, the results' shares, the scores' spread, the piece counts
// and how many positions stand in the set more than once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Upper bounds of the bins of |score| the spread is counted in, centipawns (the last bin holds
// everything up to the record's limit).
constexpr int SCORE_BIN_BOUNDS[] = {25, 50, 100, 200, 400, 800, 1600};
constexpr int SCORE_BINS = sizeof(SCORE_BIN_BOUNDS) / sizeof(SCORE_BIN_BOUNDS[0]) + 1;

struct RecordStats {
    uint64_t files = 0;
    uint64_t records = 0;
    uint64_t unreadable = 0;     // no position the engine accepts, or a result out of range
    uint64_t partialBytes = 0;   // bytes of partial records at the ends of files
    uint64_t results[3] = {};    // positions by White's result: lost, drawn, won
    int64_t scoreSum = 0;
    uint64_t absoluteScoreSum = 0;
    uint64_t scoreBins[SCORE_BINS] = {};
    uint64_t pieceCounts[33] = {};      // positions by the number of pieces on the board, kings included
    std::vector<uint64_t> positionKeys;  // one key a sound record: its pieces and side to move
};

// Adds the file's whole records to `stats`; false when it cannot be read.
bool addRecordFileStats(const char* path, RecordStats& stats);

// Sorts the position keys to count the repeats.
void printRecordStats(RecordStats& stats, std::FILE* out);
