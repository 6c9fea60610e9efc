// The text form of training record files, for a person to read: one "FEN;score;result" line a
// record, the score and the result from White's side.
#pragma once

#include <cstdint>
#include <cstdio>

#include "training/training_record.h"

// Writes the line of one record (without its line end) into `out`, at least 160 bytes.
void recordToText(const TrainingRecord& record, char* out);

// Prints every whole record of the file (at most `limit`, 0 for all); returns how many, or -1
// when the file cannot be opened.
int64_t dumpRecordFile(const char* path, uint64_t limit, std::FILE* out);
