// Tunes the evaluation's free values (the piece-square entries, king shelter and king storm that
// no rule fixes) against labelled quiet positions.
//
//   morvane-tune POSITIONS [--limit N] [--lambda L] [--epochs E] [--rate R] [--threads T]
//
// POSITIONS holds "FEN;result;score" lines (result 1.0/0.5/0.0 and a centipawn score, both from
// White's side). Each position is settled by a quiescence search, the leaf is evaluated with the
// engine's own evaluateBoard, and the evaluation is linearised in the free values: each value
// enters the packed sum with an integer count, and the packed sum enters the final score through
// the position's midgame and endgame slopes, measured by finite differences. The mapping of a
// score to an expected result is a logistic curve whose scale is fitted first. Adam then
// minimises the squared error over the training set (every tenth position is held out for
// validation), keeping every value inside its range, and the new tables are printed as C++.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/psqt.h"
#include "board/tables.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/king_safety.h"
#include "eval/eval_tables.h"
#include "moves/makemove.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/tt.h"
#include "tuner/parameters.h"

namespace {

struct Feature {
    int parameter;  // index into the parameter list (midgame half; +1 is the endgame half)
    int count;      // white uses minus black uses
};

struct Sample {
    float eval;      // leaf evaluation, White's view
    float slopeMg;   // d(eval) / d(midgame half of the packed sum)
    float slopeEg;
    float result;    // game result, White's view
    float score;     // the playing engine's score, White's view
    uint32_t firstFeature;
    uint16_t featureCount;
    bool validation;
};

struct Data {
    std::vector<Sample> samples;
    std::vector<Feature> features;
};

struct Options {
    const char* path = nullptr;
    long limit = 0;
    double lambda = 0.5;
    int epochs = 400;
    double rate = 0.5;
    int threads = 8;
};

double sigmoid(double k, double eval) { return 1.0 / (1.0 + std::pow(10.0, -k * eval / 400.0)); }

int whiteView(const Board& board, int eval) { return board.sideToMove == WHITE ? eval : -eval; }

// The quiet position the quiescence search ends in, following its principal variation.
void settle(SearchThread* thread, Board& leaf) {
    PVLine pv;
    pv.length = 0;
    if (setjmp(thread->abortJump) == 0) qsearch(thread, &pv, -MATE, MATE, 1);
    leaf = thread->board;
    for (int i = 0; i < pv.length; i++) {
        UndoRecord undo;
        applyMove(leaf, pv.moves[i], undo);
    }
}

// Slope of the final score in one half of the packed sum, White's view.
double packedSlope(const Board& leaf, PawnKingTable& cache, int mgStep, int egStep) {
    Board shifted = leaf;
    shifted.psqtScore = leaf.psqtScore + packScore(mgStep, egStep);
    double up = whiteView(shifted, evaluateBoard(shifted, cache));
    shifted.psqtScore = leaf.psqtScore - packScore(mgStep, egStep);
    double down = whiteView(shifted, evaluateBoard(shifted, cache));
    return (up - down) / (2.0 * (mgStep + egStep));
}

struct ParsedLine {
    std::string fen;
    float result;
    float score;
};

bool parseLine(const std::string& line, ParsedLine& out) {
    size_t first = line.find(';');
    if (first == std::string::npos) return false;
    size_t second = line.find(';', first + 1);
    if (second == std::string::npos) return false;
    out.fen = line.substr(0, first);
    out.result = std::strtof(line.c_str() + first + 1, nullptr);
    out.score = std::strtof(line.c_str() + second + 1, nullptr);
    return true;
}

struct Extraction {
    std::vector<Sample> samples;
    std::vector<Feature> features;
};

void extractRange(const std::vector<ParsedLine>& lines, size_t begin, size_t end, Extraction& out) {
    SearchThread* thread = createThreadPool(1);
    static SearchLimits limits{};
    static SearchInfo info{};
    // The hand-written evaluation, whose values are tuned, settles the positions.
    static const EngineSettings settings{};
    thread->limits = &limits;
    thread->settings = &settings;
    thread->values = &settings.handWrittenValues;
    thread->info = &info;
    thread->depth = 0;
    std::vector<int> counts(parameterCount(), 0);
    std::vector<int> touched;
    for (size_t i = begin; i < end; i++) {
        if (!boardFromFEN(thread->board, lines[i].fen.c_str(), 0)) continue;
        Board leaf;
        settle(thread, leaf);
        Sample sample;
        sample.eval = static_cast<float>(whiteView(leaf, evaluateBoard(leaf, thread->pawnKingTable)));
        sample.slopeMg = static_cast<float>(packedSlope(leaf, thread->pawnKingTable, 64, 0));
        sample.slopeEg = static_cast<float>(packedSlope(leaf, thread->pawnKingTable, 0, 64));
        sample.result = lines[i].result;
        sample.score = lines[i].score;
        sample.validation = i % 10 == 9;
        sample.firstFeature = static_cast<uint32_t>(out.features.size());
        touched.clear();
        collectFeatures(leaf, [&](int parameter, int count) {
            if (counts[parameter] == 0) touched.push_back(parameter);
            counts[parameter] += count;
        });
        for (int parameter : touched) {
            if (counts[parameter]) out.features.push_back({parameter, counts[parameter]});
            counts[parameter] = 0;
        }
        sample.featureCount = static_cast<uint16_t>(out.features.size() - sample.firstFeature);
        out.samples.push_back(sample);
    }
    freeThreadPool(thread);
}

Data extract(const Options& options) {
    std::vector<ParsedLine> lines;
    FILE* file = std::fopen(options.path, "r");
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", options.path);
        std::exit(1);
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file)) {
        ParsedLine parsed;
        if (parseLine(buffer, parsed)) lines.push_back(parsed);
        if (options.limit && static_cast<long>(lines.size()) >= options.limit) break;
    }
    std::fclose(file);

    std::vector<Extraction> parts(options.threads);
    std::vector<std::thread> workers;
    size_t chunk = (lines.size() + options.threads - 1) / options.threads;
    for (int t = 0; t < options.threads; t++) {
        size_t begin = std::min(lines.size(), t * chunk), end = std::min(lines.size(), begin + chunk);
        workers.emplace_back(extractRange, std::cref(lines), begin, end, std::ref(parts[t]));
    }
    for (auto& worker : workers) worker.join();

    Data data;
    for (auto& part : parts) {
        uint32_t offset = static_cast<uint32_t>(data.features.size());
        for (Sample sample : part.samples) {
            sample.firstFeature += offset;
            data.samples.push_back(sample);
        }
        data.features.insert(data.features.end(), part.features.begin(), part.features.end());
    }
    return data;
}

double fitScale(const Data& data, double (*value)(const Sample&)) {
    auto error = [&](double k) {
        double sum = 0;
        long n = 0;
        for (const Sample& s : data.samples)
            if (!s.validation) {
                double d = s.result - sigmoid(k, value(s));
                sum += d * d;
                n++;
            }
        return sum / n;
    };
    double lo = 0.05, hi = 4.0;
    for (int i = 0; i < 80; i++) {
        double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;
        if (error(a) < error(b)) hi = b;
        else lo = a;
    }
    return (lo + hi) / 2;
}

double sampleEval(const Sample& s) { return s.eval; }
double sampleScore(const Sample& s) { return s.score; }

struct Model {
    double k;
    double scoreK;
    double lambda;
    std::vector<double> delta;  // change of each parameter from its current value
};

double target(const Model& m, const Sample& s) {
    return m.lambda * s.result + (1 - m.lambda) * sigmoid(m.scoreK, s.score);
}

double linearEval(const Model& m, const Data& data, const Sample& s) {
    double eval = s.eval;
    for (uint32_t i = 0; i < s.featureCount; i++) {
        const Feature& f = data.features[s.firstFeature + i];
        eval += f.count * (m.delta[f.parameter] * s.slopeMg + m.delta[f.parameter + 1] * s.slopeEg);
    }
    return eval;
}

double meanError(const Model& m, const Data& data, bool validation) {
    double sum = 0;
    long n = 0;
    for (const Sample& s : data.samples)
        if (s.validation == validation) {
            double d = target(m, s) - sigmoid(m.k, linearEval(m, data, s));
            sum += d * d;
            n++;
        }
    return n ? sum / n : 0;
}

void optimise(Model& m, const Data& data, const Options& options) {
    size_t n = m.delta.size();
    std::vector<double> gradient(n), first(n, 0), second(n, 0);
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    for (int epoch = 1; epoch <= options.epochs; epoch++) {
        std::fill(gradient.begin(), gradient.end(), 0.0);
        long used = 0;
        for (const Sample& s : data.samples) {
            if (s.validation) continue;
            double p = sigmoid(m.k, linearEval(m, data, s));
            double common = -2.0 * (target(m, s) - p) * p * (1 - p) * m.k * std::log(10.0) / 400.0;
            for (uint32_t i = 0; i < s.featureCount; i++) {
                const Feature& f = data.features[s.firstFeature + i];
                gradient[f.parameter] += common * f.count * s.slopeMg;
                gradient[f.parameter + 1] += common * f.count * s.slopeEg;
            }
            used++;
        }
        for (size_t j = 0; j < n; j++) {
            if (!parameterIsFree(static_cast<int>(j))) continue;
            double g = gradient[j] / used;
            first[j] = beta1 * first[j] + (1 - beta1) * g;
            second[j] = beta2 * second[j] + (1 - beta2) * g * g;
            double mHat = first[j] / (1 - std::pow(beta1, epoch));
            double vHat = second[j] / (1 - std::pow(beta2, epoch));
            m.delta[j] -= options.rate * mHat / (std::sqrt(vHat) + epsilon);
            m.delta[j] = clampToRange(static_cast<int>(j), m.delta[j]);
        }
        if (epoch % 50 == 0)
            std::fprintf(stderr, "epoch %d: training %.6f validation %.6f\n", epoch, meanError(m, data, false),
                         meanError(m, data, true));
    }
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i++) {
        auto next = [&]() { return i + 1 < argc ? argv[++i] : "0"; };
        if (!std::strcmp(argv[i], "--limit")) options.limit = std::atol(next());
        else if (!std::strcmp(argv[i], "--lambda")) options.lambda = std::atof(next());
        else if (!std::strcmp(argv[i], "--epochs")) options.epochs = std::atoi(next());
        else if (!std::strcmp(argv[i], "--rate")) options.rate = std::atof(next());
        else if (!std::strcmp(argv[i], "--threads")) options.threads = std::max(1, std::atoi(next()));
        else options.path = argv[i];
    }
    if (!options.path) {
        std::fprintf(stderr, "usage: morvane-tune POSITIONS [--limit N] [--lambda L] [--epochs E] [--rate R] [--threads T]\n");
        std::exit(1);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    initBoardTables();
    initZobrist();
    initTT(16);

    Data data = extract(options);
    long validation = std::count_if(data.samples.begin(), data.samples.end(), [](const Sample& s) { return s.validation; });
    std::printf("positions: %zu (training %ld, validation %ld)\n", data.samples.size(),
                static_cast<long>(data.samples.size()) - validation, validation);

    Model model;
    model.k = fitScale(data, sampleEval);
    model.scoreK = fitScale(data, sampleScore);
    model.lambda = options.lambda;
    model.delta.assign(parameterCount(), 0.0);
    std::printf("logistic scale: evaluation %.4f, score label %.4f; label = %.2f x result + %.2f x score\n",
                model.k, model.scoreK, model.lambda, 1 - model.lambda);
    std::printf("before: training %.6f validation %.6f\n", meanError(model, data, false), meanError(model, data, true));
    optimise(model, data, options);
    std::printf("after (linearised): training %.6f validation %.6f\n", meanError(model, data, false),
                meanError(model, data, true));
    printTables(model.delta);
    return 0;
}
