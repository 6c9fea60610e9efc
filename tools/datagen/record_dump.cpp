// The text form of training record files.
#include "datagen/record_dump.h"

#include <cstring>

// The FEN is written first, and its terminator marks where the score and result are appended. A
// result byte above 2 prints as "?" instead of indexing past the three texts.
void recordToText(const TrainingRecord& record, char* out) {
    static const char* const ResultText[3] = {"0", "0.5", "1"};
    trainingRecordToFEN(record, out);
    size_t n = std::strlen(out);
    std::snprintf(out + n, 40, ";%d;%s", record.score, record.result <= 2 ? ResultText[record.result] : "?");
}

int64_t dumpRecordFile(const char* path, uint64_t limit, std::FILE* out) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    TrainingRecord records[1024];
    uint64_t printed = 0;
    char line[160];
    // The limit is tested before each read, and again inside the block: a limit of 1500 prints
    // 1024 records, then 476.
    for (size_t count; (limit == 0 || printed < limit) && (count = readTrainingRecords(file, records, 1024)) > 0;) {
        for (size_t i = 0; i < count && (limit == 0 || printed < limit); i++, printed++) {
            recordToText(records[i], line);
            std::fprintf(out, "%s\n", line);
        }
    }
    std::fclose(file);
    return static_cast<int64_t>(printed);
}
