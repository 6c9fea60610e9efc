// Figures over training record files, to check a data set: how many records, how many of them
// hold no position the engine accepts, the results' shares and the scores' spread.
#pragma once

#include <cstdint>
#include <cstdio>

struct RecordStats {
    uint64_t files = 0;
    uint64_t records = 0;
    uint64_t unreadable = 0;     // no position the engine accepts, or a result out of range
    uint64_t partialBytes = 0;   // bytes of partial records at the ends of files
    uint64_t results[3] = {};    // positions by White's result: lost, drawn, won
    int64_t scoreSum = 0;
    uint64_t absoluteScoreSum = 0;
};

// Adds the file's whole records to `stats`; false when it cannot be read.
bool addRecordFileStats(const char* path, RecordStats& stats);

void printRecordStats(const RecordStats& stats, std::FILE* out);
