// The logistic scale of the training data: the K whose curve best maps the records' scores to
// their games' results.
#pragma once

#include <cstdint>
#include <vector>

#include "train/record_files.h"

struct ScaleFit {
    float scale;         // K of expectedResult
    double error;        // the mean squared difference of result and expectedResult(K, score)
    uint64_t positions;  // records counted (damaged results left out)
};

// The K in [0.05, 4] that minimises the mean squared difference over the records numbered by
// `numbers`, found on a table of how often each score met each result, so that every record
// counts and the search is quick.
ScaleFit fitScoreScale(const RecordCollection& records, const std::vector<uint32_t>& numbers);
