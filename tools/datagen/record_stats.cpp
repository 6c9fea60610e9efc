// Figures over training record files.
#include "datagen/record_stats.h"

#include <cstdlib>

#include "training/training_record.h"

bool addRecordFileStats(const char* path, RecordStats& stats) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    static TrainingRecord records[4096];
    uint64_t bytes = 0;
    for (size_t count; (count = readTrainingRecords(file, records, 4096)) > 0;) {
        for (size_t i = 0; i < count; i++) {
            const TrainingRecord& record = records[i];
            Board board;
            if (record.result > 2 || !unpackTrainingRecord(record, board)) {
                stats.unreadable++;
                continue;
            }
            stats.results[record.result]++;
            stats.scoreSum += record.score;
            stats.absoluteScoreSum += static_cast<uint64_t>(std::abs(record.score));
        }
        stats.records += count;
        bytes += count * sizeof(TrainingRecord);
    }
    // What the reader left is the partial record at the end.
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    if (size > 0 && static_cast<uint64_t>(size) > bytes) stats.partialBytes += static_cast<uint64_t>(size) - bytes;
    std::fclose(file);
    stats.files++;
    return true;
}

void printRecordStats(const RecordStats& stats, std::FILE* out) {
    uint64_t sound = stats.results[0] + stats.results[1] + stats.results[2];
    auto share = [&](uint64_t part) { return sound ? 100.0 * static_cast<double>(part) / static_cast<double>(sound) : 0.0; };
    std::fprintf(out, "files %llu records %llu unreadable %llu partial bytes %llu\n",
                 static_cast<unsigned long long>(stats.files), static_cast<unsigned long long>(stats.records),
                 static_cast<unsigned long long>(stats.unreadable), static_cast<unsigned long long>(stats.partialBytes));
    std::fprintf(out, "positions from games White won %.1f%% drew %.1f%% lost %.1f%%; score mean %.1f, mean size %.1f\n",
                 share(stats.results[2]), share(stats.results[1]), share(stats.results[0]),
                 sound ? static_cast<double>(stats.scoreSum) / static_cast<double>(sound) : 0.0,
                 sound ? static_cast<double>(stats.absoluteScoreSum) / static_cast<double>(sound) : 0.0);
}
