// Figures over training record files.
#include "datagen/record_stats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/xorshift.h"
#include "training/training_record.h"

namespace {

// Two records hold the same position when their squares, pieces and side to move agree; a 64-bit
// key of those bytes tells them apart (a false match is about one in 10^11 pairs).
uint64_t positionKey(const TrainingRecord& record) {
    // Copying the piece bytes into two whole words avoids reading them through a pointer of
    // another type or alignment.
    uint64_t pieces[2];
    std::memcpy(pieces, record.pieces, sizeof(pieces));
    // Each word enters after the previous ones have been mixed, so the same words in another order
    // give another key.
    uint64_t key = mixBits(record.occupancy ^ record.sideToMove);
    key = mixBits(key ^ pieces[0]);
    return mixBits(key ^ pieces[1]);
}

// The bounds are exclusive upper ends: a score of 25 falls in bin 1, -130 passes 25, 50 and 100
// and lands in bin 3 (<200), and 1600 or more ends in the last bin.
int scoreBin(int score) {
    int size = std::abs(score);
    int bin = 0;
    while (bin < SCORE_BINS - 1 && size >= SCORE_BIN_BOUNDS[bin]) bin++;
    return bin;
}

// Records beyond the first of each position.
uint64_t repeatedPositions(std::vector<uint64_t>& keys) {
    // Sorting brings equal keys together, so a position that occurs n times adds n - 1 repeats.
    std::sort(keys.begin(), keys.end());
    uint64_t repeats = 0;
    for (size_t i = 1; i < keys.size(); i++) repeats += keys[i] == keys[i - 1];
    return repeats;
}

}  // namespace

bool addRecordFileStats(const char* path, RecordStats& stats) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // Static, so the large buffer stays off the stack; calls share it and must not overlap.
    static TrainingRecord records[4096];
    uint64_t bytes = 0;
    for (size_t count; (count = readTrainingRecords(file, records, 4096)) > 0;) {
        for (size_t i = 0; i < count; i++) {
            const TrainingRecord& record = records[i];
            Board board;
            // The result is checked before it serves as an index below. The unpacked board is
            // thrown away: unpacking only tests whether the engine accepts the position.
            if (record.result > 2 || !unpackTrainingRecord(record, board)) {
                stats.unreadable++;
                continue;
            }
            stats.results[record.result]++;
            stats.scoreSum += record.score;
            stats.absoluteScoreSum += static_cast<uint64_t>(std::abs(record.score));
            stats.scoreBins[scoreBin(record.score)]++;
            stats.pieceCounts[__builtin_popcountll(record.occupancy)]++;
            stats.positionKeys.push_back(positionKey(record));
        }
        // Unreadable records count here too, so `records` equals the three results plus
        // `unreadable`.
        stats.records += count;
        bytes += count * sizeof(TrainingRecord);
    }
    // What the reader left is the partial record at the end.
    std::fseek(file, 0, SEEK_END);
    // A failed ftell gives -1, which the size test below turns into no partial bytes. A file of
    // whole records leaves a difference of zero.
    long size = std::ftell(file);
    if (size > 0 && static_cast<uint64_t>(size) > bytes) stats.partialBytes += static_cast<uint64_t>(size) - bytes;
    std::fclose(file);
    stats.files++;
    return true;
}

void printRecordStats(RecordStats& stats, std::FILE* out) {
    // Only records that passed the checks reach `results`, so their sum is the base of the shares
    // and means; with no such record these print as 0.
    uint64_t sound = stats.results[0] + stats.results[1] + stats.results[2];
    auto share = [&](uint64_t part) { return sound ? 100.0 * static_cast<double>(part) / static_cast<double>(sound) : 0.0; };
    std::fprintf(out, "files %llu records %llu unreadable %llu partial bytes %llu\n",
                 static_cast<unsigned long long>(stats.files), static_cast<unsigned long long>(stats.records),
                 static_cast<unsigned long long>(stats.unreadable), static_cast<unsigned long long>(stats.partialBytes));
    std::fprintf(out, "positions from games White won %.1f%% drew %.1f%% lost %.1f%%; score mean %.1f, mean size %.1f\n",
                 share(stats.results[2]), share(stats.results[1]), share(stats.results[0]),
                 sound ? static_cast<double>(stats.scoreSum) / static_cast<double>(sound) : 0.0,
                 sound ? static_cast<double>(stats.absoluteScoreSum) / static_cast<double>(sound) : 0.0);
    std::fprintf(out, "|score| by bin:");
    for (int bin = 0; bin < SCORE_BINS; bin++) {
        // The last bin has no upper bound of its own and prints the bound before it as its lower
        // end.
        if (bin < SCORE_BINS - 1) std::fprintf(out, " <%d %.1f%%", SCORE_BIN_BOUNDS[bin], share(stats.scoreBins[bin]));
        else std::fprintf(out, " >=%d %.1f%%", SCORE_BIN_BOUNDS[bin - 1], share(stats.scoreBins[bin]));
    }
    std::fprintf(out, "\npieces on the board:");
    for (int count = 32; count >= 2; count--) {
        if (stats.pieceCounts[count]) std::fprintf(out, " %d:%.1f%%", count, share(stats.pieceCounts[count]));
    }
    // This reorders `positionKeys` in place, which is why the stats are not passed as const.
    uint64_t repeats = repeatedPositions(stats.positionKeys);
    std::fprintf(out, "\nrepeated positions %llu (%.2f%%): records whose pieces and side to move stand earlier in the set\n",
                 static_cast<unsigned long long>(repeats), share(repeats));
}
