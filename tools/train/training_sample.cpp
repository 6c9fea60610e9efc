// Turning training records into the network's inputs and targets.
#include "train/training_sample.h"

#include <bit>
#include <cmath>

#include "eval/nnue/net_format.h"
#include "train/float_network.h"

// A score of 0 gives 0.5, and at scale 1 a score of 400 gives 1 / (1 + 0.1), about 0.91. Negating
// the score gives one minus the result, so a score can change sides by its sign alone.
float expectedResult(float scale, float centipawns) {
    return 1.0f / (1.0f + std::pow(10.0f, -scale * centipawns / 400.0f));
}

float lambdaOfEpoch(float first, float last, int epoch, int epochs) {
    // A single epoch would make the divisor below zero.
    if (epochs <= 1) return last;
    return first + (last - first) * static_cast<float>(epoch - 1) / static_cast<float>(epochs - 1);
}

bool sampleFromRecord(const TrainingRecord& record, const TargetBlend& blend, TrainingSample& out, bool mirrored) {
    // The sample's arrays hold 32 rows, and the piece walk stops after 32.
    if (record.sideToMove > BLACK || record.result > 2 || std::popcount(record.occupancy) > 32) return false;
    int us = record.sideToMove, them = 1 - us;
    bool valid = true;
    // XOR with 7 reverses the file and keeps the rank: a1 (0) becomes h1 (7).
    const int fileFlip = mirrored ? 7 : 0;
    const int kingBuckets = SHAPE.kingBuckets;
    int kings[2] = {0, 0};
    // The kings need a pass of their own, because each perspective is built from its king's square
    // before any row can be numbered.
    forEachRecordPiece(record, [&](int colour, int type, int square) {
        if (type == KING && colour <= BLACK) kings[colour] = square ^ fileFlip;
    });
    const NetPerspective ourView = nnuePerspective(kingBuckets, us, kings[us]);
    const NetPerspective theirView = nnuePerspective(kingBuckets, them, kings[them]);
    int n = 0, pieces = 0;
    forEachRecordPiece(record, [&](int colour, int type, int square) {
        square ^= fileFlip;
        // Returning here leaves only the visitor, so the flag carries the failure out; `out` may
        // then be partly filled.
        if (type > KING) {
            valid = false;
            return;
        }
        pieces++;
        const int ours = nnueInputRow(ourView, us, colour, type, square);
        const int theirs = nnueInputRow(theirView, them, colour, type, square);
        // A bucket's rows come after the factor's (whose row each adds, by factorRowOf).
        const int firstRow = kingBuckets ? NNUE_INPUTS : 0;
        out.ours[n] = static_cast<uint16_t>(firstRow + ours);
        out.theirs[n++] = static_cast<uint16_t>(firstRow + theirs);
    });
    if (!valid) return false;
    out.pieceCount = pieces;
    out.featureCount = n;
    // The record speaks for White; the network for the side to move.
    float score = us == WHITE ? record.score : -record.score;
    // With Black to move, a White loss (0) becomes 2 / 2 = 1.
    float result = (us == WHITE ? record.result : 2 - record.result) / 2.0f;
    out.target = blend.lambda * result + (1 - blend.lambda) * expectedResult(blend.scale, score);
    return true;
}
