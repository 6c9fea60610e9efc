// A training record as the network sees it: the active inputs of both perspectives, the side to
// move's first, and the expected result it is trained towards.
#pragma once

#include <cstdint>

#include "training/training_record.h"

// The logistic curve that maps a centipawn score to an expected result; `scale` is the fitted
// steepness (the same curve and scale for the network's output and for the record's score).
float expectedResult(float scale, float centipawns);

// How the target blends the game's result with the search's score.
struct TargetBlend {
    float lambda;  // weight of the game result; 1 - lambda goes to the score
    float scale;   // the logistic scale of expectedResult
};

// The result's weight in epoch `epoch` (from 1) of `epochs` when it moves in a straight line from
// `first` in the first epoch to `last` in the last.
float lambdaOfEpoch(float first, float last, int epoch, int epochs);

struct TrainingSample {
    int pieceCount;         // pieces on the board
    int featureCount;       // input rows of each perspective, one a piece (with king buckets, its bucket's row)
    uint16_t ours[32];      // input rows of the side to move's perspective, in the trainer's array
    uint16_t theirs[32];    // input rows of the other side's perspective
    float target;           // expected result for the side to move, 0 .. 1
};

// Fills `out` from a record for the trainer's shape (SHAPE), `mirrored` from the a-file to the h-file (a position and its mirror
// image are worth nearly the same: only castling tells them apart, and it is no input); false
// when the record holds a piece code, side or result that no position has (a damaged file),
// which is then left out of training.
bool sampleFromRecord(const TrainingRecord& record, const TargetBlend& blend, TrainingSample& out,
                      bool mirrored = false);
