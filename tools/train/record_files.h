// The generator's record files, memory-mapped, seen as one numbered sequence of whole records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_mapping.h"
#include "training/training_record.h"

struct RecordSpan {
    const TrainingRecord* records;
    uint64_t count;
    uint64_t firstIndex;  // index of records[0] in the whole sequence
};

struct RecordCollection {
    std::vector<MappedFile> files;
    std::vector<RecordSpan> spans;  // one a mapped file, or one over memory the caller owns
    uint64_t total = 0;
};

// Maps each path: a record file, or a folder whose ".bin" files (in name order) are record files. A trailing partial record is left out. False, with a message in `error`, when a path
// cannot be read; empty files are skipped.
bool openRecordFiles(const std::vector<std::string>& paths, RecordCollection& out, std::string& error);

// Adds records the caller keeps alive (tests, small sets).
void addRecordSpan(RecordCollection& collection, const TrainingRecord* records, uint64_t count);

void closeRecordFiles(RecordCollection& collection);

// The record numbered `index` (< total).
const TrainingRecord& recordAt(const RecordCollection& collection, uint64_t index);
