// Turning training records into the network's inputs and targets.
#include "train/training_sample.h"

#include <bit>
#include <cmath>

#include "eval/nnue/net_format.h"

// A score of 0 gives 0.5; with scale 1, 400 centipawns give 1 / 1.1, about 0.91, and -400 about
// 0.09.
float expectedResult(float scale, float centipawns) {
    return 1.0f / (1.0f + std::pow(10.0f, -scale * centipawns / 400.0f));
}

bool sampleFromRecord(const TrainingRecord& record, const TargetBlend& blend, TrainingSample& out, bool mirrored) {
    if (record.sideToMove > BLACK || record.result > 2 || std::popcount(record.occupancy) > 32) return false;
    int us = record.sideToMove, them = 1 - us;
    bool valid = true;
    // XOR with 7 changes only the low three bits of a square, so 12 becomes 11.
    const int fileFlip = mirrored ? 7 : 0;
    int n = 0;
    forEachRecordPiece(record, [&](int colour, int type, int square) {
        square ^= fileFlip;
        if (type > KING) {
            // The return leaves only the lambda for this piece, so the flag carries the failure
            // out. By then `out` may hold some new features beside its old count and target.
            valid = false;
            return;
        }
        out.ours[n] = static_cast<uint16_t>(nnueFeature(us, colour, type, square));
        out.theirs[n] = static_cast<uint16_t>(nnueFeature(them, colour, type, square));
        n++;
    });
    if (!valid) return false;
    out.featureCount = n;
    // The record speaks for White; the network for the side to move.
    float score = us == WHITE ? record.score : -record.score;
    // Gives 0, 0.5 or 1 for the side to move: a result of 2 becomes 0 when Black is to move.
    float result = (us == WHITE ? record.result : 2 - record.result) / 2.0f;
    // With lambda 0.5, a won game scored 0 gives 0.5 * 1 + 0.5 * 0.5 = 0.75.
    out.target = blend.lambda * result + (1 - blend.lambda) * expectedResult(blend.scale, score);
    return true;
}
