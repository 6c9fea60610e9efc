// morvane-train: trains the engine's network on the self-play generator's record files and
// exports the quantised net after every epoch.
//
//   morvane-train DATA... [--output DIR] [--epochs N] [--batch N] [--threads N] [--lambda L]
//                 [--final-lambda L] [--scale K] [--lr R] [--schedule cosine|step] [--final-lr F]
//                 [--warmup N] [--step-epochs N] [--gamma G] [--weight-decay W] [--bucket-decay W]
//                 [--validation-fraction F] [--validation PATH]... [--limit N] [--seed S] [--mirror 0|1] [--memory MB]
//                 [--rounded 0|1] [--king-buckets N] [--start NET] [--resume CHECKPOINT]
//
// DATA are record files, or folders whose .bin files are record files (the generator's output). The target of a position is
// lambda x result + (1 - lambda) x expectedResult(K, score), both for the side to move, and the
// network's output (times 400 centipawns) passes through the same curve; the loss is the mean
// squared difference. K is fitted to the training records' scores and results (unless --scale
// gives it), so the curve is the data's own and the net's centipawns are the search's. Each
// epoch sees every record or its mirror image (files a and h swapped), half and half.
// --final-lambda moves lambda in a straight line from --lambda in the first epoch to this in the
// last; the validation loss is measured with the last epoch's target throughout, so that its
// epochs compare and the best net is chosen for the target the run ends on.
// --king-buckets 4 or 8 trains a net whose inputs are split by each side's king square (with a
// factor shared by the buckets, folded into them at export); 0, the default, the net of one set.
// --rounded 1 passes the weights forward rounded as the exported net holds them, the updates going
// to the float weights: the net learns around its rounding (best as a last, low-rate pass).
// --start NET begins from a net file's weights instead of random ones (a net without king buckets
// becomes a bucketed run's factor), so that what earlier data taught it carries over.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "eval/nnue/net_kernels.h"
#include "platform/clock.h"
#include "train/checkpoint.h"
#include "train/quantise.h"
#include "train/record_order.h"
#include "train/score_scale.h"
#include "train/training_loop.h"

namespace {

struct Options {
    std::vector<std::string> data;
    std::vector<std::string> validation;
    std::string output = "train-output";
    std::string resume;
    std::string start;
    int epochs = 10;
    double validationFraction = 0.05;
    uint64_t limit = 0;
    uint64_t seed = 1;
    uint64_t memoryBytes = 0;  // what the records may take; 0: the machine's memory
    int kingBuckets = 0;
    float finalLambda = -1;  // below 0: lambda stays where --lambda puts it
    // The scale field alone can't tell a given value from one not given, and only the latter is
    // replaced by the fit.
    bool scaleGiven = false;
    TrainingSettings settings;
};

// A batch's positions and forward passes are held in memory until its update (4 KB a position at
// H = 512): this bounds them.
constexpr int MAX_BATCH = 1 << 18;

const char* const Usage =
    "usage: morvane-train DATA... [--output DIR] [--epochs N] [--batch N] [--threads N] [--lambda L]\n"
    "         [--final-lambda L] [--scale K] [--lr R] [--schedule cosine|step] [--final-lr F] [--warmup N] [--step-epochs N]\n"
    "         [--gamma G] [--weight-decay W] [--bucket-decay W] [--validation-fraction F] [--validation PATH]... [--limit N]\n"
    "         [--seed S] [--mirror 0|1] [--memory MB] [--rounded 0|1] [--king-buckets 0|4|8] [--start NET]\n"
    "         [--resume CHECKPOINT]\n";

// std::exit doesn't unwind the stack, so main's locals are not destroyed and mapped files are left
// to the system. As it never returns, callers need no path after it.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "morvane-train: %s\n", message.c_str());
    std::exit(1);
}

double numberArgument(const char* name, const char* text, double low, double high) {
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    // errno is cleared beforehand because strtod sets it only on failure. "12x" fails on the
    // leftover character, an empty text on end == text and 1e999 on errno. The range test is
    // negated because comparisons with NaN are false: "nan" parses cleanly but is still refused.
    if (errno || end == text || *end || !(value >= low && value <= high))
        fail(std::string(name) + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not \"" + text + "\"");
    return value;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    TrainingSettings& s = options.settings;
    s.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (arg[0] != '-' || arg[1] != '-') {
            options.data.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) fail(std::string(arg) + " needs a value\n" + Usage);
        const char* value = argv[++i];
        auto number = [&](double low, double high) { return numberArgument(arg, value, low, high); };
        if (!std::strcmp(arg, "--output")) options.output = value;
        else if (!std::strcmp(arg, "--resume")) options.resume = value;
        else if (!std::strcmp(arg, "--start")) options.start = value;
        else if (!std::strcmp(arg, "--validation")) options.validation.push_back(value);
        else if (!std::strcmp(arg, "--epochs")) options.epochs = static_cast<int>(number(1, 100000));
        else if (!std::strcmp(arg, "--batch")) s.batchSize = static_cast<int>(number(1, MAX_BATCH));
        else if (!std::strcmp(arg, "--threads")) s.threads = static_cast<int>(number(1, 1024));
        else if (!std::strcmp(arg, "--lambda")) s.blend.lambda = static_cast<float>(number(0, 1));
        else if (!std::strcmp(arg, "--final-lambda")) options.finalLambda = static_cast<float>(number(0, 1));
        else if (!std::strcmp(arg, "--scale")) {
            s.blend.scale = static_cast<float>(number(0.01, 100));
            options.scaleGiven = true;
        }
        else if (!std::strcmp(arg, "--lr")) s.schedule.rate = static_cast<float>(number(0, 10));
        else if (!std::strcmp(arg, "--final-lr")) s.schedule.finalFraction = static_cast<float>(number(0, 1));
        else if (!std::strcmp(arg, "--warmup")) s.schedule.warmupSteps = static_cast<uint64_t>(number(0, 1e12));
        else if (!std::strcmp(arg, "--step-epochs")) s.schedule.stepEpochs = static_cast<int>(number(1, 100000));
        else if (!std::strcmp(arg, "--gamma")) s.schedule.gamma = static_cast<float>(number(0, 1));
        else if (!std::strcmp(arg, "--weight-decay")) s.optimiser.weightDecay = static_cast<float>(number(0, 100));
        else if (!std::strcmp(arg, "--bucket-decay")) s.optimiser.bucketWeightDecay = static_cast<float>(number(0, 100));
        else if (!std::strcmp(arg, "--validation-fraction")) options.validationFraction = number(0, 0.5);
        else if (!std::strcmp(arg, "--limit")) options.limit = static_cast<uint64_t>(number(0, 4e9));
        else if (!std::strcmp(arg, "--seed")) options.seed = static_cast<uint64_t>(number(0, 1e18));
        else if (!std::strcmp(arg, "--mirror")) s.mirror = number(0, 1) != 0;
        else if (!std::strcmp(arg, "--rounded")) s.roundedWeights = number(0, 1) != 0;
        else if (!std::strcmp(arg, "--memory")) options.memoryBytes = static_cast<uint64_t>(number(1, 1 << 30)) << 20;
        else if (!std::strcmp(arg, "--king-buckets")) {
            options.kingBuckets = static_cast<int>(number(0, NNUE_MAX_KING_BUCKETS));
            if (options.kingBuckets && !nnueKingBucketLayout(options.kingBuckets)) fail("--king-buckets is 0, 4 or 8");
        }
        else if (!std::strcmp(arg, "--schedule")) {
            if (!std::strcmp(value, "cosine")) s.schedule.kind = SCHEDULE_COSINE;
            else if (!std::strcmp(value, "step")) s.schedule.kind = SCHEDULE_STEP;
            else fail("--schedule is cosine or step");
        } else {
            fail(std::string("unknown option ") + arg + "\n" + Usage);
        }
    }
    if (options.data.empty()) fail(std::string("no data given\n") + Usage);
    if (!options.start.empty() && !options.resume.empty()) fail("--start and --resume exclude each other");
    return options;
}

RecordCollection openOrFail(const std::vector<std::string>& paths) {
    RecordCollection records;
    std::string error;
    if (!openRecordFiles(paths, records, error)) fail(error);
    // Record numbers are stored as uint32_t, so a larger collection would have records no number
    // reaches. The test covers the whole collection, before --limit is applied.
    if (records.total >= (uint64_t(1) << 32)) fail("more than 2^32 records; train on fewer at a time");
    return records;
}

// The float weights of the net file at `path`, or the program ends naming what is wrong with it.
void startFromNetFile(const std::string& path, float* parameters) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) fail("cannot open " + path);
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    auto net = std::make_unique<NetWeights>();
    NetReadStatus status = readNet(bytes.data(), bytes.size(), *net);
    if (status != NET_OK) {
        char header[160] = "";
        if (status == NET_WRONG_HEADER) describeNetHeader(bytes.data(), bytes.size(), header, sizeof header);
        fail(path + ": " + (header[0] ? header : netReadStatusText(status)));
    }
    std::string error;
    if (!dequantiseNetwork(*net, parameters, error)) fail(path + ": " + error);
}

// The machine's memory in bytes, 0 when the system does not tell.
uint64_t physicalMemoryBytes() {
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? static_cast<uint64_t>(status.ullTotalPhys) : 0;
#else
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
#endif
}

// Rounds to whole seconds and treats negative times as zero: 3725.4 gives 1:02:05. Hours are not
// wrapped into days.
std::string clockText(double seconds) {
    long s = std::lround(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::string outputPath(const Options& options, const std::string& name) {
    return (std::filesystem::path(options.output) / name).string();
}

// Prints how far the epoch has come at most twice a minute, for epochs that take long.
struct EpochProgress {
    int epoch;
    uint64_t positions;
    uint64_t start;
    // Begins equal to `start`, so the first line appears after 30 seconds and short epochs print
    // none.
    uint64_t lastPrint;
    void operator()(uint64_t done) {
        uint64_t now = tickCount();
        // The final call prints nothing because main prints the epoch's summary next. Returning
        // here also keeps the unsigned `positions - done` below from wrapping.
        if (now - lastPrint < 30000 || done >= positions) return;
        lastPrint = now;
        double seconds = double(now - start) / 1000.0;
        // The time left assumes the speed so far: 250,000 of 1,000,000 positions in 60 seconds
        // leaves 60 * 750,000 / 250,000 = 180 seconds, shown as 0:03:00.
        std::printf("  epoch %d: %.1f%%, %.0f positions/s, epoch ends in %s\n", epoch, 100.0 * done / positions,
                    done / seconds, clockText(seconds * (positions - done) / done).c_str());
        std::fflush(stdout);
    }
};

// What rounding the weights costs, measured on the validation records with the engine's own
// arithmetic.
QuantisationReport measureExport(const float* parameters, const RecordCollection& records,
                                 const std::vector<uint32_t>& validation, const TrainingSettings& settings) {
    auto net = std::make_unique<NetWeights>();
    quantiseNetwork(parameters, *net);
    return measureQuantisation(parameters, *net, records, validation, settings);
}

void printExport(const QuantisationReport& report) {
    if (!report.positions) return;
    std::printf("  exported net: validation loss %.6f quantised, %.6f float; |quantised - float| mean %.2f cp, worst %.0f cp\n",
                report.quantisedLoss, report.floatLoss, report.meanDifference, report.worstDifference);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    chooseKingBuckets(options.kingBuckets);
    // The export is measured with the engine's arithmetic: its fastest path (every path gives the
    // same integers).
    NET_KERNELS = netKernelsOf(fastestNetPath());
    TrainingSettings& settings = options.settings;
    // A net to start from is read first, so that a wrong one ends the run before the data is read.
    TrainingState state;
    initialiseNetwork(state.parameters.data(), options.seed);
    if (!options.start.empty()) {
        startFromNetFile(options.start, state.parameters.data());
        std::printf("starting from the weights of %s\n", options.start.c_str());
    }

    RecordCollection records = openOrFail(options.data);
    uint64_t used = options.limit ? std::min(options.limit, records.total) : records.total;
    std::vector<uint32_t> training, validation;
    RecordCollection validationFiles;
    const RecordCollection* validationRecords = &records;
    if (!options.validation.empty()) {
        training = allRecordNumbers(used);
        validationFiles = openOrFail(options.validation);
        validationRecords = &validationFiles;
        validation = allRecordNumbers(validationFiles.total);
    } else {
        splitHeldOut(used, options.validationFraction, options.seed, training, validation);
    }
    if (training.empty()) fail("no training records in the data");
    std::printf("records: %" PRIu64 " in %zu files; training %zu, validation %zu\n", records.total,
                records.files.size(), training.size(), validation.size());
    if (!options.scaleGiven) {
        ScaleFit fit = fitScoreScale(records, training);
        settings.blend.scale = fit.scale;
        std::printf("logistic scale K %.4f, fitted to the scores and results of %" PRIu64
                    " training records (mean squared error %.6f)\n",
                    fit.scale, fit.positions, fit.error);
    } else {
        std::printf("logistic scale K %.4f, given\n", settings.blend.scale);
    }
    shuffleRecordNumbers(training, options.seed);
    const uint64_t memory = options.memoryBytes ? options.memoryBytes : physicalMemoryBytes();
    const RecordWindows windows = planRecordWindows(used, memory);
    if (windows.chunkRecords)
        std::printf("records beyond the memory (%" PRIu64 " MB): each epoch reads them in windows of %" PRIu64
                    " chunks of %" PRIu64 " neighbours\n",
                    memory >> 20, windows.windowChunks, windows.chunkRecords);

    std::error_code code;
    std::filesystem::create_directories(options.output, code);
    if (code) fail("cannot create " + options.output + ": " + code.message());

    uint64_t batch = static_cast<uint64_t>(settings.batchSize);
    settings.schedule.stepsPerEpoch = (training.size() + batch - 1) / batch;
    settings.schedule.totalSteps = settings.schedule.stepsPerEpoch * static_cast<uint64_t>(options.epochs);

    if (!options.resume.empty()) {
        std::string error;
        if (!loadCheckpoint(state, options.resume.c_str(), error)) fail(error);
        // Each epoch's order is the previous one shuffled again, so a resumed run replays them.
        for (int e = 1; e <= state.epochsDone; e++) shuffleEpochOrder(training, used, windows, epochSeed(options.seed, e));
        std::printf("resumed from %s after epoch %d\n", options.resume.c_str(), state.epochsDone);
    }

    if (SHAPE.kingBuckets) std::printf("inputs: 768 x %d king buckets, mirrored, with a shared factor\n", SHAPE.kingBuckets);
    std::printf("network: 768 -> %d x 2 -> 1 of %d heads by piece count; threads %d, batch %d, epochs %d, lambda %.2f, scale %.4f, mirror %d\n",
                HIDDEN, NNUE_OUTPUT_BUCKETS, settings.threads, settings.batchSize, options.epochs, settings.blend.lambda, settings.blend.scale,
                settings.mirror ? 1 : 0);
    std::printf("AdamW: rate %g (%s), warm-up %" PRIu64 " batches, weight decay %g\n", settings.schedule.rate,
                settings.schedule.kind == SCHEDULE_COSINE ? "cosine" : "step", settings.schedule.warmupSteps,
                settings.optimiser.weightDecay);
    if (SHAPE.kingBuckets && settings.optimiser.bucketWeightDecay >= 0)
        std::printf("the buckets' own rows decay by %g\n", settings.optimiser.bucketWeightDecay);
    const float firstLambda = settings.blend.lambda;
    const float lastLambda = options.finalLambda >= 0 ? options.finalLambda : firstLambda;
    if (lastLambda != firstLambda) std::printf("lambda moves from %.2f to %.2f through the run\n", firstLambda, lastLambda);
    TrainingSettings validationSettings = settings;
    validationSettings.blend.lambda = lastLambda;
    LossReport initial = measureLoss(state.parameters.data(), *validationRecords, validation, validationSettings);
    std::printf("validation loss before epoch %d: %.6f\n", state.epochsDone + 1, initial.loss);
    std::fflush(stdout);

    double secondsTraining = 0;
    int epochsRun = 0;
    for (int epoch = state.epochsDone + 1; epoch <= options.epochs; epoch++) {
        shuffleEpochOrder(training, used, windows, epochSeed(options.seed, epoch));
        uint64_t start = tickCount();
        EpochProgress progress{epoch, training.size(), start, start};
        settings.blend.lambda = lambdaOfEpoch(firstLambda, lastLambda, epoch, options.epochs);
        LossReport trained = trainEpoch(state, records, training, settings, std::ref(progress));
        double seconds = std::max(1e-3, double(tickCount() - start) / 1000.0);
        LossReport validated = measureLoss(state.parameters.data(), *validationRecords, validation, validationSettings);
        state.epochsDone = epoch;
        secondsTraining += seconds;
        epochsRun++;
        double left = secondsTraining / epochsRun * (options.epochs - epoch);
        const QuantisationReport exported = measureExport(state.parameters.data(), *validationRecords, validation,
                                                          validationSettings);
        // A run on rounded weights is judged by the net it exports, which is what it trained.
        const double judged = settings.roundedWeights ? exported.quantisedLoss : validated.loss;
        bool best = validated.positions && judged < state.bestValidationLoss;
        if (best) state.bestValidationLoss = judged;
        std::printf("epoch %d/%d  positions/s %.0f  training loss %.6f  validation loss %.6f  time left %s%s\n", epoch,
                    options.epochs, double(training.size()) / seconds, trained.loss, validated.loss,
                    clockText(left).c_str(), best ? "  (best so far)" : "");
        if (trained.skipped) std::printf("  %" PRIu64 " damaged records left out\n", trained.skipped);
        printExport(exported);
        std::string name = "epoch-" + std::to_string(epoch);
        if (!exportNetwork(state.parameters.data(), outputPath(options, name + ".nnue").c_str()))
            fail("cannot write " + outputPath(options, name + ".nnue"));
        if (best && !exportNetwork(state.parameters.data(), outputPath(options, "best.nnue").c_str()))
            fail("cannot write " + outputPath(options, "best.nnue"));
        if (!saveCheckpoint(state, outputPath(options, name + ".checkpoint").c_str()))
            fail("cannot write " + outputPath(options, name + ".checkpoint"));
        std::fflush(stdout);
    }
    std::string final = outputPath(options, "final.nnue");
    if (!exportNetwork(state.parameters.data(), final.c_str())) fail("cannot write " + final);
    std::printf("net written to %s\n", final.c_str());
    closeRecordFiles(records);
    closeRecordFiles(validationFiles);
    return 0;
}
