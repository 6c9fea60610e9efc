// The trainer: inputs and targets from records, learning on a small generated set, the quantised
// export against the float model, and checkpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "train/adamw.h"
#include "train/checkpoint.h"
#include "train/quantise.h"
#include "train/record_order.h"
#include "train/score_scale.h"
#include "train/training_loop.h"
#include "train/random_records.h"

namespace {

#if defined(MORVANE_SANITIZED)
constexpr size_t RecordCount = 8000;
constexpr int Epochs = 5;
#else
constexpr size_t RecordCount = 12000;
constexpr int Epochs = 6;
#endif

TrainingRecord recordOf(const char* fen, int whiteScore, int whiteResult) {
    Board board;
    EXPECT_TRUE(boardFromFEN(board, fen, 0)) << fen;
    TrainingRecord record;
    packTrainingRecord(board, whiteScore, whiteResult, record);
    return record;
}

std::string fileBytes(const std::string& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Trains nets of `kingBuckets` king buckets for the length of a scope (parameter arrays made
// inside it have their shape).
struct KingBucketsScope {
    explicit KingBucketsScope(int kingBuckets) { chooseKingBuckets(kingBuckets); }
    ~KingBucketsScope() { chooseKingBuckets(0); }
};

std::vector<uint16_t> sorted(const uint16_t* features, int count) {
    std::vector<uint16_t> v(features, features + count);
    std::sort(v.begin(), v.end());
    return v;
}

// A small run on one thread: the same seed, the same net. `endings` more records come from long
// games, so that every output head meets positions.
struct SmallRun {
    std::vector<TrainingRecord> data = randomGameRecords(0x5eed, RecordCount);
    RecordCollection records;
    std::vector<uint32_t> training, validation;
    TrainingSettings settings;
    TrainingState state;

    explicit SmallRun(size_t endings = 0) {
        std::vector<TrainingRecord> longGames = randomGameRecords(0xe4d5, endings, 400);
        data.insert(data.end(), longGames.begin(), longGames.end());
        addRecordSpan(records, data.data(), data.size());
        splitHeldOut(records.total, 0.2, 7, training, validation);
        shuffleRecordNumbers(training, 7);
        // The results of random games say little about a position; the scores say much.
        settings.blend.lambda = 0;
        settings.threads = 1;
        settings.batchSize = 128;
        settings.schedule.rate = 0.003f;
        settings.schedule.warmupSteps = 10;
        settings.schedule.stepsPerEpoch = (training.size() + 127) / 128;
        settings.schedule.totalSteps = settings.schedule.stepsPerEpoch * Epochs;
        initialiseNetwork(state.parameters.data(), 11);
    }
    void train(int epochs) {
        for (int e = 1; e <= epochs; e++) {
            shuffleRecordNumbers(training, epochSeed(3, e));
            trainEpoch(state, records, training, settings, nullptr);
        }
    }
    double validationLoss() const { return measureLoss(state.parameters.data(), records, validation, settings).loss; }
    double trainingLoss() const { return measureLoss(state.parameters.data(), records, training, settings).loss; }
};

}  // namespace

// The network sees the board from the side to move: a position and its colour-flipped mirror
// (Black to move) give the same inputs and the same target; mirrored from file a to file h, the
// inputs are those of the mirror-image position.
TEST(TrainingSample, SideToMoveAndMirrorImage) {
    TargetBlend blend{0.25f, 0.9f};
    TrainingSample white, black;
    ASSERT_TRUE(sampleFromRecord(recordOf("r3k2r/ppq2ppp/2n5/3pP3/8/2N2N2/PPP2PPP/R2QK2R w KQkq - 0 1", 120, 2),
                                 blend, white));
    ASSERT_TRUE(sampleFromRecord(recordOf("r2qk2r/ppp2ppp/2n2n2/8/3Pp3/2N5/PPQ2PPP/R3K2R b KQkq - 0 1", -120, 0),
                                 blend, black));
    ASSERT_EQ(white.featureCount, black.featureCount);
    EXPECT_EQ(sorted(white.ours, white.featureCount), sorted(black.ours, black.featureCount));
    EXPECT_EQ(sorted(white.theirs, white.featureCount), sorted(black.theirs, black.featureCount));
    EXPECT_FLOAT_EQ(white.target, black.target);
    EXPECT_FLOAT_EQ(white.target, 0.25f * 1.0f + 0.75f * expectedResult(0.9f, 120));

    TrainingSample mirrored, mirrorImage;
    TrainingRecord record = recordOf("r3k2r/ppq2ppp/2n5/3pP3/8/2N2N2/PPP2PPP/R2QK2R w KQkq - 0 1", 120, 2);
    ASSERT_TRUE(sampleFromRecord(record, blend, mirrored, true));
    ASSERT_TRUE(sampleFromRecord(recordOf("r2k3r/ppp2qpp/5n2/3Pp3/8/2N2N2/PPP2PPP/R2KQ2R w - - 0 1", 120, 2), blend,
                                 mirrorImage));
    EXPECT_EQ(sorted(mirrored.ours, mirrored.featureCount), sorted(mirrorImage.ours, mirrorImage.featureCount));
    EXPECT_EQ(sorted(mirrored.theirs, mirrored.featureCount), sorted(mirrorImage.theirs, mirrorImage.featureCount));
    EXPECT_NE(sorted(mirrored.ours, mirrored.featureCount), sorted(white.ours, white.featureCount));
    EXPECT_FLOAT_EQ(mirrored.target, white.target);
}

TEST(TrainingSample, TargetBlendsResultAndScore) {
    struct Case {
        int whiteScore, whiteResult;
        float lambda, expected;
    };
    const Case cases[] = {
        {0, 2, 1.0f, 1.0f},  {0, 1, 1.0f, 0.5f},   {0, 0, 1.0f, 0.0f},
        {0, 2, 0.0f, 0.5f},  {0, 0, 0.5f, 0.25f},  {400, 1, 0.0f, 1.0f / (1.0f + std::pow(10.0f, -0.9f))},
    };
    for (const Case& c : cases) {
        TrainingSample sample;
        TrainingRecord record = recordOf("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", c.whiteScore, c.whiteResult);
        ASSERT_TRUE(sampleFromRecord(record, {c.lambda, 0.9f}, sample));
        // Black to move: the side to move's target is White's mirrored.
        EXPECT_NEAR(sample.target, 1.0f - c.expected, 1e-6) << c.whiteScore << " " << c.whiteResult << " " << c.lambda;
    }
}

TEST(TrainingSample, LambdaMovesInAStraightLineThroughTheRun) {
    struct Case {
        float first, last;
        int epoch, epochs;
        float expected;
    };
    const Case cases[] = {
        {0.2f, 0.4f, 1, 5, 0.2f}, {0.2f, 0.4f, 3, 5, 0.3f}, {0.2f, 0.4f, 5, 5, 0.4f},
        {0.5f, 0.1f, 2, 3, 0.3f}, {0.2f, 0.4f, 1, 1, 0.4f}, {0.3f, 0.3f, 7, 9, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lambdaOfEpoch(c.first, c.last, c.epoch, c.epochs), c.expected, 1e-6)
            << c.first << " " << c.last << " " << c.epoch << "/" << c.epochs;
}

// A damaged file's records are left out, never read as pieces beyond the king.
TEST(TrainingSample, DamagedRecordsAreRefused) {
    TrainingRecord good = recordOf("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 30, 1);
    TrainingSample sample;
    EXPECT_TRUE(sampleFromRecord(good, {0.5f, 0.9f}, sample));
    TrainingRecord badPiece = good, badSide = good, badResult = good;
    badPiece.pieces[0] = 0x77;
    badSide.sideToMove = 2;
    badResult.result = 3;
    for (const TrainingRecord& bad : {badPiece, badSide, badResult}) EXPECT_FALSE(sampleFromRecord(bad, {0.5f, 0.9f}, sample));
}

// Every record lands on exactly one side; about the asked share is held out, in whole runs of
// neighbours, so that most held-out records sit beside other held-out ones.
// Records whose results follow the curve of a known scale exactly, score by score: the fit finds
// that scale, and damaged results are not counted.
TEST(ScoreScale, FitFindsTheScaleOfTheResults) {
    const TrainingRecord start = recordOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 1);
    for (float scale : {0.7f, 1.3f}) {
        std::vector<TrainingRecord> data;
        for (int score = -800; score <= 800; score += 20) {
            const int wins = static_cast<int>(std::lround(1000 * expectedResult(scale, float(score))));
            for (int n = 0; n < 1000; n++) {
                TrainingRecord record = start;
                record.score = static_cast<int16_t>(score);
                record.result = n < wins ? 2 : 0;
                data.push_back(record);
            }
        }
        TrainingRecord damaged = start;
        damaged.result = 7;
        data.push_back(damaged);
        RecordCollection records;
        addRecordSpan(records, data.data(), data.size());
        ScaleFit fit = fitScoreScale(records, allRecordNumbers(records.total));
        EXPECT_NEAR(fit.scale, scale, 0.01f);
        EXPECT_EQ(fit.positions, data.size() - 1);
        EXPECT_GT(fit.error, 0.0);
    }
}

TEST(RecordOrder, HeldOutRunsPartitionTheRecords) {
    struct Case {
        uint64_t count;
        double fraction;
        uint64_t lowHeld, highHeld;
    };
    const Case cases[] = {
        {0, 0.1, 0, 0},         {1, 0.5, 0, 0},        {2, 0.01, 1, 1},      {100, 0.0, 0, 0},
        {6000, 0.2, 1100, 1300}, {100000, 0.01, 500, 1600}, {100000, 0.5, 45000, 55000},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> training, heldOut;
        splitHeldOut(c.count, c.fraction, 5, training, heldOut);
        EXPECT_EQ(training.size() + heldOut.size(), c.count) << c.count;
        EXPECT_GE(heldOut.size(), c.lowHeld) << c.count << " " << c.fraction;
        EXPECT_LE(heldOut.size(), c.highHeld) << c.count << " " << c.fraction;
        std::vector<uint32_t> all = training;
        all.insert(all.end(), heldOut.begin(), heldOut.end());
        std::sort(all.begin(), all.end());
        EXPECT_TRUE(all == allRecordNumbers(c.count)) << c.count;
        size_t neighbours = 0;
        for (size_t i = 1; i < heldOut.size(); i++) neighbours += heldOut[i] == heldOut[i - 1] + 1;
        if (heldOut.size() > 100) {
            EXPECT_GT(neighbours, heldOut.size() * 9 / 10) << c.count;
        }
    }
}

// Data that fits keeps the one shuffle of the whole; data beyond the memory is cut into windows
// of a quarter of it, each of whole chunks.
TEST(RecordOrder, WindowsOnlyForDataBeyondTheMemory) {
    const uint64_t gib = uint64_t(1) << 30;
    struct Case {
        uint64_t records;
        uint64_t memory;
        bool windowed;
    };
    const Case cases[] = {
        {400'000'000, 24 * gib, false}, {2'000'000'000, 24 * gib, true}, {4'000'000'000, 24 * gib, true},
        {4'000'000'000, 0, false},      {1000, 1 << 20, false},         {30000, 1 << 20, true},
    };
    for (const Case& c : cases) {
        RecordWindows windows = planRecordWindows(c.records, c.memory);
        EXPECT_EQ(windows.chunkRecords != 0, c.windowed) << c.records << " " << c.memory;
        if (!c.windowed) continue;
        EXPECT_GE(windows.windowChunks, 16u);
        EXPECT_LE(windows.chunkRecords * windows.windowChunks * sizeof(TrainingRecord), c.memory / 4);
    }
}

// Each window of the epoch's order holds whole chunks, every number once, and the order follows
// from the numbers and the seed; without windows it is the one shuffle of the whole.
TEST(RecordOrder, AWindowedEpochReadsEachChunkInOneWindow) {
    std::vector<uint32_t> training, heldOut;
    splitHeldOut(50000, 0.1, 3, training, heldOut);
    shuffleRecordNumbers(training, 3);
    const RecordWindows windows{512, 8};
    std::vector<uint32_t> order = training, again = training;
    shuffleEpochOrder(order, 50000, windows, 9);
    shuffleEpochOrder(again, 50000, windows, 9);
    EXPECT_TRUE(order == again);
    std::vector<uint32_t> sorted = order, expected = training;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(sorted == expected);

    // Each chunk's numbers lie in one window: the spans of the order that chunks cover, merged
    // where they overlap, hold at most 8 chunks each.
    const size_t chunks = 50000 / 512 + 1;
    std::vector<size_t> first(chunks, order.size()), last(chunks, 0);
    for (size_t i = 0; i < order.size(); i++) {
        size_t chunk = order[i] / 512;
        first[chunk] = std::min(first[chunk], i);
        last[chunk] = std::max(last[chunk], i);
    }
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t chunk = 0; chunk < chunks; chunk++)
        if (first[chunk] < order.size()) spans.push_back({first[chunk], last[chunk]});
    std::sort(spans.begin(), spans.end());
    size_t windowCount = 0, chunksInWindow = 0, windowEnd = 0;
    for (size_t i = 0; i < spans.size(); i++) {
        if (i == 0 || spans[i].first > windowEnd) {
            windowCount++;
            chunksInWindow = 0;
        }
        windowEnd = std::max(windowEnd, spans[i].second);
        EXPECT_LE(++chunksInWindow, 8u) << "window " << windowCount;
    }
    EXPECT_GE(windowCount, spans.size() / 8);
    // The chunks are not read in their files' order, nor the records of a window.
    EXPECT_NE(order[0] / 512, 0u);
    EXPECT_FALSE(std::is_sorted(order.begin(), order.begin() + 4096));

    std::vector<uint32_t> whole = training, shuffled = training;
    shuffleEpochOrder(whole, 50000, RecordWindows{}, 9);
    shuffleRecordNumbers(shuffled, 9);
    EXPECT_TRUE(whole == shuffled);
}

// Updates keep every weight inside what the quantised net holds, and decay the weights but not
// the biases.
TEST(AdamW, ClipsToTheNetsLimitsAndDecaysOnlyWeights) {
    ParameterArray parameters, gradients;
    AdamWState state;
    AdamWSettings settings;
    settings.weightDecay = 0.5f;
    const size_t featureWeight = 5, featureBias = SHAPE.featureBiasAt + 3, outputWeight = SHAPE.outputWeightsAt + 7;
    for (size_t j : {featureWeight, featureBias, outputWeight}) {
        parameters.data()[j] = 1.0f;
        gradients.data()[j] = -1.0f;  // pushes upwards, as far as the rate allows
    }
    adamwUpdate(parameters.data(), state, settings, adamwStep(settings, 1, 5.0f), 0, SHAPE.parameterCount, gradients.data(), 1.0f);
    EXPECT_EQ(parameters.data()[featureWeight], FEATURE_LIMIT);
    EXPECT_EQ(parameters.data()[featureBias], FEATURE_LIMIT);
    EXPECT_EQ(parameters.data()[outputWeight], OUTPUT_LIMIT);

    // No gradient: a weight shrinks by rate x decay, a bias stays.
    ParameterArray still;
    AdamWState fresh;
    parameters.data()[featureWeight] = parameters.data()[featureBias] = 1.0f;
    adamwUpdate(parameters.data(), fresh, settings, adamwStep(settings, 1, 0.1f), 0, SHAPE.parameterCount, still.data(), 1.0f);
    EXPECT_FLOAT_EQ(parameters.data()[featureWeight], 0.95f);
    EXPECT_FLOAT_EQ(parameters.data()[featureBias], 1.0f);
}

// With king buckets the buckets' own rows may decay apart from the factor's rows and the output
// weights; without a bucket decay of their own they decay as every weight does.
TEST(AdamW, BucketRowsDecayByTheirOwnRate) {
    KingBucketsScope buckets(4);
    const size_t factorWeight = 11, bucketWeight = size_t(NNUE_INPUTS) * HIDDEN + 13,
                 lastBucketWeight = SHAPE.featureBiasAt - 1, outputWeight = SHAPE.outputWeightsAt + 7;
    for (float bucketDecay : {-1.0f, 2.0f}) {
        ParameterArray parameters, still;
        AdamWState state;
        AdamWSettings settings;
        settings.weightDecay = 0.5f;
        settings.bucketWeightDecay = bucketDecay;
        for (size_t j : {factorWeight, bucketWeight, lastBucketWeight, outputWeight}) parameters.data()[j] = 1.0f;
        adamwUpdate(parameters.data(), state, settings, adamwStep(settings, 1, 0.1f), 0, SHAPE.parameterCount,
                    still.data(), 1.0f);
        const float bucketExpected = bucketDecay < 0 ? 0.95f : 0.8f;
        EXPECT_FLOAT_EQ(parameters.data()[factorWeight], 0.95f);
        EXPECT_FLOAT_EQ(parameters.data()[outputWeight], 0.95f);
        EXPECT_FLOAT_EQ(parameters.data()[bucketWeight], bucketExpected) << bucketDecay;
        EXPECT_FLOAT_EQ(parameters.data()[lastBucketWeight], bucketExpected) << bucketDecay;
    }
}

// A small set of random games is learnt by heart, so the training loss falls far; the held-out
// games' loss falls too, much less far.
TEST(Trainer, LossFallsOnGeneratedGames) {
    SmallRun run;
    double validationBefore = run.validationLoss(), trainingBefore = run.trainingLoss();
    run.train(Epochs);
    double validationAfter = run.validationLoss(), trainingAfter = run.trainingLoss();
    EXPECT_LT(trainingAfter, 0.2 * trainingBefore) << trainingBefore << " -> " << trainingAfter;
    EXPECT_LT(validationAfter, 0.85 * validationBefore) << validationBefore << " -> " << validationAfter;
}

// Every sum runs over the positions in the same order whatever the threads: one thread, three
// and seven give the same net and the same losses, run after run, with batches of one forward
// block and of many, and with a last batch of three positions, fewer than a batch has parts; with
// king buckets and without, on float weights and on rounded ones.
TEST(Trainer, ThreadCountDoesNotChangeTheNet) {
    const int lastOfThree = static_cast<int>(SmallRun().training.size()) - 3;
    for (int kingBuckets : {0, 8}) {
        KingBucketsScope scope{kingBuckets};
        for (int batch : {128, 9000, lastOfThree}) {
            for (bool rounded : {false, true}) {
                SmallRun one;
                one.settings.batchSize = batch;
                one.settings.roundedWeights = rounded;
                one.train(1);
                for (int threads : {3, 3, 7}) {
                    SmallRun run;
                    run.settings.batchSize = batch;
                    run.settings.threads = threads;
                    run.settings.roundedWeights = rounded;
                    run.train(1);
                    EXPECT_EQ(0, std::memcmp(one.state.parameters.data(), run.state.parameters.data(),
                                             SHAPE.parameterCount * sizeof(float)))
                        << threads << " threads, batch " << batch << ", king buckets " << kingBuckets << ", rounded "
                        << rounded;
                    EXPECT_EQ(one.validationLoss(), run.validationLoss())
                        << threads << " threads, batch " << batch << ", king buckets " << kingBuckets << ", rounded "
                        << rounded;
                }
            }
        }
    }
}

// A run on rounded weights passes forward the net it exports: from float weights off the rounding
// grid, the loss of a batch of every training position, measured before its update, is that of the
// exported net read back into float weights, not the float net's; with king buckets too, whose
// rows round once the factor's are folded in.
TEST(Trainer, ARunOnRoundedWeightsPassesTheExportedNetForward) {
    for (int kingBuckets : {0, 8}) {
        KingBucketsScope scope{kingBuckets};
        SmallRun run;
        run.settings.mirror = false;
        run.train(2);
        auto net = std::make_unique<NetWeights>();
        quantiseNetwork(run.state.parameters.data(), *net);
        ParameterArray exported;
        std::string error;
        ASSERT_TRUE(dequantiseNetwork(*net, exported.data(), error)) << error;
        const double floatLoss = measureLoss(run.state.parameters.data(), run.records, run.training, run.settings).loss;
        const double exportedLoss = measureLoss(exported.data(), run.records, run.training, run.settings).loss;
        const double rounding = std::fabs(exportedLoss - floatLoss);
        ASSERT_GT(rounding, 1e-4 * floatLoss);
        run.settings.batchSize = static_cast<int>(run.training.size());
        run.settings.roundedWeights = true;
        const LossReport trained = trainEpoch(run.state, run.records, run.training, run.settings, nullptr);
        std::printf("king buckets %d: float %.7f, exported %.7f, rounded forward passes %.7f\n", kingBuckets, floatLoss,
                    exportedLoss, trained.loss);
        EXPECT_NEAR(trained.loss, exportedLoss, 1e-3 * rounding) << "king buckets " << kingBuckets;
    }
}

// A batch updates only the input rows its positions read: from weights and moments everywhere, a
// row that no position read keeps them to the bit (no decay, no step on its old momentum), and
// every row a position read moves, even one read by a single position. With king buckets a
// factor's row moves with any bucket's, by their gradients added up (from a first moment of zero,
// the new one is a tenth of the gradient).
TEST(Trainer, ABatchUpdatesOnlyTheRowsItsPositionsRead) {
    for (int kingBuckets : {0, 8}) {
        KingBucketsScope scope{kingBuckets};
        std::vector<TrainingRecord> data = randomGameRecords(0x5a5e, 40);
        RecordCollection records;
        addRecordSpan(records, data.data(), data.size());
        TrainingSettings settings;
        settings.threads = 2;
        settings.batchSize = 40;
        settings.mirror = false;
        settings.schedule.warmupSteps = 0;
        settings.schedule.totalSteps = 1000;
        TrainingState state;
        TestRandom random{};
        random.state = 0xad;
        auto uniform = [&](float low, float high) { return low + (high - low) * float(random.next() >> 40) / float(1 << 24); };
        float* weights = state.parameters.data();
        float* first = state.optimiser.firstMoment.data();
        float* second = state.optimiser.secondMoment.data();
        for (size_t i = 0; i < SHAPE.parameterCount; i++) {
            weights[i] = uniform(-0.2f, 0.2f);
            second[i] = uniform(1e-6f, 1e-4f);
        }
        state.optimiser.steps = 50;
        TrainingState before;
        std::copy(weights, weights + SHAPE.parameterCount, before.parameters.data());
        std::copy(second, second + SHAPE.parameterCount, before.optimiser.secondMoment.data());

        // How many positions read each row, in either perspective.
        std::vector<int> readers(SHAPE.featureRows, 0);
        for (const TrainingRecord& record : data) {
            TrainingSample sample;
            ASSERT_TRUE(sampleFromRecord(record, settings.blend, sample));
            std::vector<bool> read(SHAPE.featureRows, false);
            for (int n = 0; n < sample.featureCount; n++) {
                for (uint16_t row : {sample.ours[n], sample.theirs[n]}) {
                    read[row] = true;
                    if (kingBuckets) read[factorRowOf(row)] = true;
                }
            }
            for (size_t row = 0; row < read.size(); row++) readers[row] += read[row];
        }
        trainEpoch(state, records, allRecordNumbers(data.size()), settings, nullptr);
        ASSERT_EQ(state.optimiser.steps, 51u);

        int unread = 0, readByOne = 0, keptUnread = 0, movedRead = 0, movedByOne = 0;
        for (size_t row = 0; row < SHAPE.featureRows; row++) {
            bool kept = true, moved = false;
            for (size_t i = row * HIDDEN; i < (row + 1) * HIDDEN; i++) {
                kept = kept && weights[i] == before.parameters.data()[i] && first[i] == 0.0f &&
                       second[i] == before.optimiser.secondMoment.data()[i];
                moved = moved || (weights[i] != before.parameters.data()[i] && first[i] != 0.0f);
            }
            unread += readers[row] == 0;
            keptUnread += readers[row] == 0 && kept;
            movedRead += readers[row] > 0 && moved;
            readByOne += readers[row] == 1;
            movedByOne += readers[row] == 1 && moved;
        }
        ASSERT_GT(unread, 0) << kingBuckets;
        ASSERT_GT(readByOne, 0) << kingBuckets;
        EXPECT_EQ(keptUnread, unread) << kingBuckets;
        EXPECT_EQ(movedRead, int(SHAPE.featureRows) - unread) << kingBuckets;
        EXPECT_EQ(movedByOne, readByOne) << kingBuckets;

        if (!kingBuckets) continue;
        int factorsOff = 0;
        for (size_t input = 0; input < NNUE_INPUTS; input++)
            for (size_t column = 0; column < HIDDEN; column++) {
                double buckets = 0, size = 0;
                for (int bucket = 0; bucket < kingBuckets; bucket++) {
                    const float m = first[(NNUE_INPUTS * size_t(bucket + 1) + input) * HIDDEN + column];
                    buckets += m;
                    size += std::fabs(m);
                }
                factorsOff += std::fabs(first[input * HIDDEN + column] - buckets) > 1e-5 * size + 1e-12;
            }
        EXPECT_EQ(factorsOff, 0);
    }
}

// The rows a batch reads are current whatever the batches before it left: an epoch of two
// batches ends with the net and moments of two epochs of one batch each, to the bit, with king
// buckets (whose forward passes read each bucket's rows with the factor's added, as the updates
// leave them) and without.
TEST(Trainer, ABatchStartsFromWhatTheBatchBeforeLeft) {
    for (int kingBuckets : {0, 4}) {
        KingBucketsScope scope{kingBuckets};
        SmallRun whole, split;
        const size_t half = whole.training.size() / 2;
        std::vector<uint32_t> both(whole.training.begin(), whole.training.begin() + 2 * half);
        std::vector<uint32_t> firstHalf(both.begin(), both.begin() + half), secondHalf(both.begin() + half, both.end());
        for (SmallRun* run : {&whole, &split}) {
            run->settings.batchSize = static_cast<int>(half);
            run->settings.mirror = false;
            run->settings.threads = 3;
        }
        trainEpoch(whole.state, whole.records, both, whole.settings, nullptr);
        trainEpoch(split.state, split.records, firstHalf, split.settings, nullptr);
        trainEpoch(split.state, split.records, secondHalf, split.settings, nullptr);
        for (auto [a, b] : {std::pair{whole.state.parameters.data(), split.state.parameters.data()},
                            {whole.state.optimiser.firstMoment.data(), split.state.optimiser.firstMoment.data()},
                            {whole.state.optimiser.secondMoment.data(), split.state.optimiser.secondMoment.data()}})
            EXPECT_EQ(0, std::memcmp(a, b, SHAPE.parameterCount * sizeof(float))) << kingBuckets;
    }
}

// The exported file, loaded by the engine, evaluates every held-out position as the float model
// does, within the rounding of its weights: an output weight moves by up to 1/1024 (0.4
// centipawns for a fully active neuron), a feature weight by up to 1/362, and the hundreds of
// active neurons add these up like a random walk, to a few centipawns on average and some tens at
// worst (a net trained on 0.9 million positions of the net's own games: mean 3.3, worst 24 over
// 47,000; with output weights times 64, 7.9 and 50). A wrong input row,
// perspective, scale or output head is off by hundreds. The positions run from the opening to
// endings of a few pieces, so that the comparison covers most heads.
void expectExportEvaluatesAsTheFloatModel() {
    SmallRun run(RecordCount / 2);
    run.train(Epochs);
    std::string path = ::testing::TempDir() + "morvane_train_test.nnue";
    ASSERT_TRUE(exportNetwork(run.state.parameters.data(), path.c_str()));
    const char* why = "";
    ASSERT_TRUE(loadNetFile(path.c_str(), &why)) << why;
    std::remove(path.c_str());
    // The trainer's own measure of the export, by the engine's arithmetic on the same net.
    auto net = std::make_unique<NetWeights>();
    quantiseNetwork(run.state.parameters.data(), *net);

    constexpr double WorstCentipawns = 30, MeanCentipawns = 5;
    double worst = 0, total = 0, spread = 0;
    int perBucket[NNUE_OUTPUT_BUCKETS] = {};
    HiddenLayer hidden;
    for (uint32_t index : run.validation) {
        const TrainingRecord& record = recordAt(run.records, index);
        TrainingSample sample;
        Board board;
        ASSERT_TRUE(sampleFromRecord(record, run.settings.blend, sample));
        ASSERT_TRUE(unpackTrainingRecord(record, board));
        ASSERT_EQ(nnueOutputBucket(sample.pieceCount), netOutputBucket(board));
        perBucket[netOutputBucket(board)]++;
        double model = forwardPass(run.state.parameters.data(), sample, hidden) * NNUE_SCALE;
        ASSERT_EQ(quantisedEvaluation(*net, sample), evaluateWithNet(board));
        double difference = std::fabs(model - evaluateWithNet(board));
        worst = std::max(worst, difference);
        total += difference;
        spread += std::fabs(model);
    }
    loadDefaultNet();
    double mean = total / run.validation.size();
    QuantisationReport report =
        measureQuantisation(run.state.parameters.data(), *net, run.records, run.validation, run.settings);
    EXPECT_EQ(report.positions, run.validation.size());
    EXPECT_NEAR(report.meanDifference, mean, 1e-3);
    EXPECT_NEAR(report.worstDifference, worst, 1e-3);
    EXPECT_NEAR(report.floatLoss, run.validationLoss(), 1e-9);
    EXPECT_GT(report.quantisedLoss, 0.0);
    EXPECT_LE(worst, WorstCentipawns);
    EXPECT_LE(mean, MeanCentipawns);
    // A net that learnt something: its outputs are not all near zero.
    EXPECT_GT(spread / run.validation.size(), 50.0);
    std::printf("float model against the engine's evaluation: mean %.1f cp, worst %.1f cp\n", mean, worst);
    std::printf("positions by output head:");
    for (int count : perBucket) std::printf(" %d", count);
    std::printf("\n");
    // Positions of few pieces and of many, in most heads.
    EXPECT_GE(perBucket[0] + perBucket[1], 20);
    EXPECT_GE(perBucket[NNUE_OUTPUT_BUCKETS - 1], 20);
    EXPECT_GE(std::count_if(perBucket, perBucket + NNUE_OUTPUT_BUCKETS, [](int n) { return n >= 20; }), 6);
}

TEST(Trainer, ExportedNetEvaluatesAsTheFloatModel) { expectExportEvaluatesAsTheFloatModel(); }

// The same for a net with king buckets, whose factor is folded into every bucket at export.
TEST(Trainer, ExportedNetWithKingBucketsEvaluatesAsTheFloatModel) {
    KingBucketsScope scope{8};
    expectExportEvaluatesAsTheFloatModel();
    std::string path = ::testing::TempDir() + "morvane_train_bucketed.nnue";
    SmallRun run;
    ASSERT_TRUE(exportNetwork(run.state.parameters.data(), path.c_str()));
    EXPECT_EQ(fileBytes(path).size(), netFileBytes(8));
    std::remove(path.c_str());
}

// With king buckets each piece reads its bucket's row, after the factor's, as the engine numbers
// it, and that row adds the factor's row of the input within a bucket; both are the same for a
// position and its mirror image, since each perspective sees its king on files a-d.
TEST(TrainingSample, KingBucketsAddTheFactorsRowsAndIgnoreTheMirror) {
    KingBucketsScope scope{8};
    const char* fen = "r3k2r/ppq2ppp/2n5/3pP3/8/2N2N2/PPP2PPP/R2Q1RK1 b kq - 0 1";
    const TrainingRecord record = recordOf(fen, 120, 2);
    TrainingSample sample, mirrored;
    ASSERT_TRUE(sampleFromRecord(record, {0.5f, 0.9f}, sample));
    ASSERT_TRUE(sampleFromRecord(record, {0.5f, 0.9f}, mirrored, true));
    Board board;
    ASSERT_TRUE(boardFromFEN(board, fen, 0));
    ASSERT_EQ(sample.pieceCount, popcount(occupiedSquares(board)));
    ASSERT_EQ(sample.featureCount, sample.pieceCount);
    for (int p = 0; p < 2; p++) {
        const int perspective = p == 0 ? board.sideToMove : board.sideToMove ^ 1;
        const NetPerspective view = nnuePerspective(8, perspective, kingSquare(board, perspective));
        const uint16_t* rows = p == 0 ? sample.ours : sample.theirs;
        std::vector<uint16_t> expected, expectedFactors, factors;
        for (Bitboard pieces = occupiedSquares(board); pieces;) {
            const int square = popLsb(pieces), piece = board.pieceAt[square];
            const int row = nnueInputRow(view, perspective, pieceColour(piece), pieceType(piece), square);
            expected.push_back(static_cast<uint16_t>(NNUE_INPUTS + row));
            expectedFactors.push_back(static_cast<uint16_t>(row - view.firstRow));
        }
        for (int n = 0; n < sample.featureCount; n++) factors.push_back(static_cast<uint16_t>(factorRowOf(rows[n])));
        std::sort(expected.begin(), expected.end());
        std::sort(expectedFactors.begin(), expectedFactors.end());
        std::sort(factors.begin(), factors.end());
        EXPECT_EQ(sorted(rows, sample.featureCount), expected) << p;
        EXPECT_EQ(factors, expectedFactors) << p;
    }
    EXPECT_EQ(sorted(mirrored.ours, mirrored.featureCount), sorted(sample.ours, sample.featureCount));
    EXPECT_EQ(sorted(mirrored.theirs, mirrored.featureCount), sorted(sample.theirs, sample.featureCount));
}

TEST(Trainer, CheckpointsResumeExactly) {
    SmallRun run;
    run.train(1);
    run.state.epochsDone = 1;
    run.state.bestValidationLoss = 0.125;
    std::string path = ::testing::TempDir() + "morvane_train_test.checkpoint";
    ASSERT_TRUE(saveCheckpoint(run.state, path.c_str()));
    TrainingState loaded;
    std::string error;
    ASSERT_TRUE(loadCheckpoint(loaded, path.c_str(), error)) << error;
    EXPECT_EQ(loaded.epochsDone, 1);
    EXPECT_EQ(loaded.bestValidationLoss, 0.125);
    EXPECT_EQ(loaded.optimiser.steps, run.state.optimiser.steps);
    for (auto [a, b] : {std::pair{loaded.parameters.data(), run.state.parameters.data()},
                        {loaded.optimiser.firstMoment.data(), run.state.optimiser.firstMoment.data()},
                        {loaded.optimiser.secondMoment.data(), run.state.optimiser.secondMoment.data()}})
        EXPECT_EQ(0, std::memcmp(a, b, SHAPE.parameterCount * sizeof(float)));

    // A checkpoint of the trainer before output heads (version 2, one head: 7 x 513 parameters
    // fewer) is refused by its version and length.
    std::string bytes = fileBytes(path);
    const size_t oneHeadParameters = SHAPE.parameterCount - (NNUE_OUTPUT_BUCKETS - 1) * (OUTPUT_HEAD_WEIGHTS + 1);
    std::string older = bytes.substr(0, bytes.size() - 3 * 4 * (SHAPE.parameterCount - oneHeadParameters));
    older[8] = 2;
    std::string olderPath = path + ".v2";
    std::FILE* olderFile = std::fopen(olderPath.c_str(), "wb");
    ASSERT_NE(olderFile, nullptr);
    std::fwrite(older.data(), 1, older.size(), olderFile);
    std::fclose(olderFile);
    TrainingState fresh;
    EXPECT_FALSE(loadCheckpoint(fresh, olderPath.c_str(), error));
    EXPECT_NE(error.find("no checkpoint of this trainer's network"), std::string::npos) << error;
    EXPECT_EQ(fresh.epochsDone, 0);
    std::remove(olderPath.c_str());

    // One flipped byte, or a cut file, is refused and leaves the state as it was.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 1000, SEEK_SET);
    std::fputc(0x5a, file);
    std::fclose(file);
    TrainingState untouched;
    EXPECT_FALSE(loadCheckpoint(untouched, path.c_str(), error));
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;
    EXPECT_EQ(untouched.epochsDone, 0);
    std::remove(path.c_str());
    EXPECT_FALSE(loadCheckpoint(untouched, path.c_str(), error));
}

// A net with king buckets checkpoints and resumes the same way; a checkpoint of one kind of net is
// refused by the other with the reason.
TEST(Trainer, CheckpointsOfNetsWithKingBucketsResumeAndAreToldApart) {
    std::string path = ::testing::TempDir() + "morvane_train_bucketed.checkpoint";
    std::string plainPath = path + ".plain";
    std::string error;
    {
        SmallRun plain;
        ASSERT_TRUE(saveCheckpoint(plain.state, plainPath.c_str()));
    }
    {
        KingBucketsScope scope{4};
        SmallRun run;
        run.train(1);
        run.state.epochsDone = 1;
        ASSERT_TRUE(saveCheckpoint(run.state, path.c_str()));
        TrainingState loaded;
        ASSERT_TRUE(loadCheckpoint(loaded, path.c_str(), error)) << error;
        EXPECT_EQ(loaded.epochsDone, 1);
        EXPECT_EQ(0, std::memcmp(loaded.parameters.data(), run.state.parameters.data(), SHAPE.parameterCount * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(loaded.optimiser.secondMoment.data(), run.state.optimiser.secondMoment.data(),
                                 SHAPE.parameterCount * sizeof(float)));
        TrainingState other;
        EXPECT_FALSE(loadCheckpoint(other, plainPath.c_str(), error));
        EXPECT_NE(error.find("without king buckets"), std::string::npos) << error;
    }
    {
        KingBucketsScope scope{8};
        TrainingState other;
        EXPECT_FALSE(loadCheckpoint(other, path.c_str(), error));
        EXPECT_NE(error.find("no checkpoint of this trainer's network"), std::string::npos) << error;
    }
    TrainingState plain;
    EXPECT_FALSE(loadCheckpoint(plain, path.c_str(), error));
    EXPECT_NE(error.find("with king buckets"), std::string::npos) << error;
    EXPECT_EQ(plain.epochsDone, 0);
    std::remove(path.c_str());
    std::remove(plainPath.c_str());
}

namespace {

int runTrainer(const std::string& arguments) {
    std::string command = std::string(MORVANE_TRAIN_PROGRAM) + " " + arguments + " > /dev/null";
    return std::system(command.c_str());
}

}  // namespace

// The program end to end: a run resumed from its first epoch's checkpoint ends with the same net,
// byte for byte, as the run that went through; bad arguments are refused.
TEST(TrainerProgram, ResumedRunEndsAsTheUninterruptedOne) {
    std::string folder = ::testing::TempDir() + "morvane_train_program/";
    std::filesystem::create_directories(folder + "data");
    std::vector<TrainingRecord> data = randomGameRecords(0xfeed, 3000);
    std::FILE* file = std::fopen((folder + "data/games.bin").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writeTrainingRecords(file, data.data(), data.size()));
    std::fclose(file);

    const std::string common = folder + "data --epochs 2 --batch 256 --threads 2 --warmup 5 ";
    ASSERT_EQ(0, runTrainer(common + "--output " + folder + "straight"));
    ASSERT_EQ(0, runTrainer(common + "--output " + folder + "resumed --resume " + folder + "straight/epoch-1.checkpoint"));
    std::string straight = fileBytes(folder + "straight/final.nnue");
    EXPECT_EQ(straight.size(), NNUE_FILE_BYTES);
    EXPECT_TRUE(straight == fileBytes(folder + "resumed/final.nnue"));
    EXPECT_TRUE(straight == fileBytes(folder + "straight/epoch-2.nnue"));
    EXPECT_EQ(fileBytes(folder + "straight/best.nnue").size(), NNUE_FILE_BYTES);
    EXPECT_FALSE(straight == fileBytes(folder + "straight/epoch-1.nnue"));
    // A lambda that does not move trains the same net; one that moves trains its first epoch with
    // the first lambda, and a resumed run replays the rest of its path.
    ASSERT_EQ(0, runTrainer(common + "--final-lambda 0.5 --output " + folder + "still"));
    EXPECT_TRUE(straight == fileBytes(folder + "still/final.nnue"));
    ASSERT_EQ(0, runTrainer(common + "--lambda 0.2 --output " + folder + "low"));
    const std::string moving = common + "--lambda 0.2 --final-lambda 0.9 ";
    ASSERT_EQ(0, runTrainer(moving + "--output " + folder + "moving"));
    ASSERT_EQ(0, runTrainer(moving + "--output " + folder + "moving-resumed --resume " + folder + "moving/epoch-1.checkpoint"));
    EXPECT_TRUE(fileBytes(folder + "low/epoch-1.nnue") == fileBytes(folder + "moving/epoch-1.nnue"));
    EXPECT_FALSE(fileBytes(folder + "low/final.nnue") == fileBytes(folder + "moving/final.nnue"));
    EXPECT_TRUE(fileBytes(folder + "moving/final.nnue") == fileBytes(folder + "moving-resumed/final.nnue"));
    // Records beyond the memory given (30000 of them, 1 MB) are read in windows, and a resumed
    // run replays the windowed epochs too.
    std::filesystem::create_directories(folder + "more");
    std::vector<TrainingRecord> more = randomGameRecords(0xbeef, 30000);
    file = std::fopen((folder + "more/games.bin").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writeTrainingRecords(file, more.data(), more.size()));
    std::fclose(file);
    const std::string windowed = folder + "more --epochs 2 --batch 1024 --threads 2 --warmup 5 --memory 1 ";
    ASSERT_EQ(0, runTrainer(windowed + "--output " + folder + "windowed"));
    ASSERT_EQ(0, runTrainer(windowed + "--output " + folder + "windowed-resumed --resume " + folder +
                            "windowed/epoch-1.checkpoint"));
    EXPECT_TRUE(fileBytes(folder + "windowed/final.nnue") == fileBytes(folder + "windowed-resumed/final.nnue"));

    // With king buckets: the same, and a net of their format.
    const std::string bucketed = common + "--king-buckets 4 ";
    ASSERT_EQ(0, runTrainer(bucketed + "--output " + folder + "bucketed"));
    ASSERT_EQ(0, runTrainer(bucketed + "--output " + folder + "bucketed-resumed --resume " + folder + "bucketed/epoch-1.checkpoint"));
    const std::string bucketedNet = fileBytes(folder + "bucketed/final.nnue");
    EXPECT_EQ(bucketedNet.size(), netFileBytes(4));
    EXPECT_TRUE(bucketedNet == fileBytes(folder + "bucketed-resumed/final.nnue"));
    EXPECT_NE(0, runTrainer(common + "--output " + folder + "bad --resume " + folder + "bucketed/epoch-1.checkpoint 2> /dev/null"));

    for (const char* bad : {"--resume /nonexistent.checkpoint", "--epochs 0", "--lambda 2", "--final-lambda -0.1", "--batch x", "--batch 262145", "--memory 0", "--king-buckets 5", "--king-buckets 9", "--frobnicate 1", "/nonexistent/data"})
        EXPECT_NE(0, runTrainer(folder + "data " + bad + " --output " + folder + "bad 2> /dev/null")) << bad;
    std::filesystem::remove_all(folder);
}

namespace {

std::vector<unsigned char> netImage(const NetWeights& net) {
    std::vector<unsigned char> image(netFileBytes(net.kingBuckets));
    writeNet(net, image.data());
    return image;
}

// Both kings on files a-d: no perspective of a bucketed net sees this board mirrored.
bool kingsOnTheQueensSide(const TrainingRecord& record) {
    Board board;
    return unpackTrainingRecord(record, board) && (kingSquare(board, WHITE) & 4) == 0 &&
           (kingSquare(board, BLACK) & 4) == 0;
}

}  // namespace

// A run started from a net holds the weights that quantise back to that very net, with king
// buckets or without; a net without them starts a bucketed run as its factor, which evaluates
// every unmirrored board as the net does; a net of another bucket count is refused.
TEST(Trainer, AStartFromANetQuantisesBackToIt) {
    SmallRun flatRun;
    flatRun.train(1);
    auto flat = std::make_unique<NetWeights>(), again = std::make_unique<NetWeights>();
    quantiseNetwork(flatRun.state.parameters.data(), *flat);
    std::string error;
    {
        ParameterArray start;
        ASSERT_TRUE(dequantiseNetwork(*flat, start.data(), error)) << error;
        quantiseNetwork(start.data(), *again);
        EXPECT_EQ(netImage(*again), netImage(*flat));
    }

    std::vector<int> flatEvaluations;
    std::vector<uint32_t> unmirrored;
    for (uint32_t index : flatRun.validation) {
        const TrainingRecord& record = recordAt(flatRun.records, index);
        TrainingSample sample;
        if (!kingsOnTheQueensSide(record) || !sampleFromRecord(record, flatRun.settings.blend, sample)) continue;
        unmirrored.push_back(index);
        flatEvaluations.push_back(quantisedEvaluation(*flat, sample));
    }
    ASSERT_GE(unmirrored.size(), 50u);

    KingBucketsScope scope{8};
    auto bucketed = std::make_unique<NetWeights>();
    {
        ParameterArray start;
        ASSERT_TRUE(dequantiseNetwork(*flat, start.data(), error)) << error;
        quantiseNetwork(start.data(), *bucketed);
    }
    for (size_t i = 0; i < unmirrored.size(); i++) {
        TrainingSample sample;
        ASSERT_TRUE(sampleFromRecord(recordAt(flatRun.records, unmirrored[i]), flatRun.settings.blend, sample));
        EXPECT_EQ(quantisedEvaluation(*bucketed, sample), flatEvaluations[i]) << i;
    }

    SmallRun bucketedRun;
    bucketedRun.train(1);
    quantiseNetwork(bucketedRun.state.parameters.data(), *bucketed);
    {
        ParameterArray start;
        ASSERT_TRUE(dequantiseNetwork(*bucketed, start.data(), error)) << error;
        quantiseNetwork(start.data(), *again);
        EXPECT_EQ(netImage(*again), netImage(*bucketed));
    }
    chooseKingBuckets(4);
    ParameterArray start;
    EXPECT_FALSE(dequantiseNetwork(*bucketed, start.data(), error));
    EXPECT_EQ(error, "the net has 8 king buckets and the run 4");
}
