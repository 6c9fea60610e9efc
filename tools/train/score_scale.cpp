// Fitting the logistic scale to the records' scores and results.
#include "train/score_scale.h"

#include <algorithm>
#include <array>

#include "train/training_sample.h"

namespace {

constexpr int SCORES = 2 * RECORD_SCORE_LIMIT + 1;

// How many records had each score (from White's side, offset by the limit) and each result.
using ScoreResultTable = std::vector<std::array<uint64_t, 3>>;

double meanSquaredError(const ScoreResultTable& table, uint64_t positions, float scale) {
    double sum = 0;
    for (int s = 0; s < SCORES; s++) {
        const std::array<uint64_t, 3>& counts = table[s];
        if (!counts[0] && !counts[1] && !counts[2]) continue;
        double expected = expectedResult(scale, float(s - RECORD_SCORE_LIMIT));
        for (int result = 0; result < 3; result++) {
            double difference = result / 2.0 - expected;
            sum += double(counts[result]) * difference * difference;
        }
    }
    return positions ? sum / double(positions) : 0;
}

}  // namespace

ScaleFit fitScoreScale(const RecordCollection& records, const std::vector<uint32_t>& numbers) {
    ScoreResultTable table(SCORES);
    uint64_t positions = 0;
    for (uint32_t number : numbers) {
        const TrainingRecord& record = recordAt(records, number);
        if (record.result > 2) continue;
        int score = std::clamp<int>(record.score, -RECORD_SCORE_LIMIT, RECORD_SCORE_LIMIT);
        table[score + RECORD_SCORE_LIMIT][record.result]++;
        positions++;
    }
    // The error is one smooth valley in K: a golden-section search.
    double low = 0.05, high = 4.0;
    for (int i = 0; i < 60; i++) {
        double a = low + (high - low) * 0.382, b = low + (high - low) * 0.618;
        if (meanSquaredError(table, positions, float(a)) < meanSquaredError(table, positions, float(b))) high = b;
        else low = a;
    }
    float scale = float((low + high) / 2);
    return {scale, meanSquaredError(table, positions, scale), positions};
}
