// morvane-wdl-fit: fits the win/draw/loss model to training records (positions with the search's
// score and the game's result) and shows how well the fitted model and the engine's own agree
// with the results.
//
//   morvane-wdl-fit FILE|FOLDER...
//
// The records are gathered into counts of wins, draws and losses for each material and score
// (White's view; the model is symmetric), and the model's eight coefficients are fitted to those
// counts by maximum likelihood with full-batch Adam steps. It prints the coefficients as the
// engine's table, then observed against predicted result rates in bins of score and material.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "eval/wdl_model.h"
#include "training/record_paths.h"
#include "training/training_record.h"

namespace {

// Scores run from -RECORD_SCORE_LIMIT to +RECORD_SCORE_LIMIT with zero between them, hence the
// extra one.
constexpr int SCORES = 2 * RECORD_SCORE_LIMIT + 1;

struct Cell {
    int material;
    int score;
    double counts[3];  // White lost, drew, won
};

// Dense table of result counts, with material as the slowest index and result as the fastest. at()
// checks no bounds, so callers must keep material in 0..WDL_MATERIAL_MAX, score within the limit
// and result in 0..2.
struct Counts {
    std::vector<double> byCell;  // [material][score + limit][result]
    uint64_t records = 0;
    Counts() : byCell(static_cast<size_t>(WDL_MATERIAL_MAX + 1) * SCORES * 3, 0.0) {}
    double& at(int material, int score, int result) {
        return byCell[(static_cast<size_t>(material) * SCORES + (score + RECORD_SCORE_LIMIT)) * 3 + result];
    }
};

// Adds up the pieces of both sides by type, since the lambda ignores its other two arguments, and
// lets wdlMaterial weigh the five counts passed to it. Types outside 0..5 are dropped so they
// cannot index past the array.
int recordMaterial(const TrainingRecord& record) {
    int count[6] = {};
    forEachRecordPiece(record, [&](int, int type, int) {
        if (type >= 0 && type < 6) count[type]++;
    });
    return wdlMaterial(count[PAWN], count[KNIGHT], count[BISHOP], count[ROOK], count[QUEEN]);
}

bool addFile(const char* path, Counts& counts) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // Static keeps this large buffer off the stack. Calls share it, so addFile must not run on two
    // threads at once.
    static TrainingRecord records[4096];
    for (size_t n; (n = readTrainingRecords(file, records, 4096)) > 0;) {
        for (size_t i = 0; i < n; i++) {
            const TrainingRecord& record = records[i];
            // The result is used as an array index, so values above 2 must be skipped before at()
            // is called. Scores exactly at either limit are left out too, and skipped records do
            // not enter the total.
            if (record.result > 2 || record.score <= -RECORD_SCORE_LIMIT || record.score >= RECORD_SCORE_LIMIT) continue;
            counts.at(recordMaterial(record), record.score, record.result) += 1;
            counts.records++;
        }
    }
    std::fclose(file);
    return true;
}

// Keeps only the occupied cells, because every fitting step walks the whole list. Identical
// material and score pairs are already merged, so the cost depends on distinct cells rather than
// on the number of records.
std::vector<Cell> cellsOf(Counts& counts) {
    std::vector<Cell> cells;
    for (int m = WDL_MATERIAL_MIN; m <= WDL_MATERIAL_MAX; m++)
        for (int s = -RECORD_SCORE_LIMIT; s <= RECORD_SCORE_LIMIT; s++) {
            Cell cell{m, s, {counts.at(m, s, 0), counts.at(m, s, 1), counts.at(m, s, 2)}};
            if (cell.counts[0] + cell.counts[1] + cell.counts[2] > 0) cells.push_back(cell);
        }
    return cells;
}

// Floor for the chances, so that the logarithms stay finite and the divisions by a chance never
// meet zero.
constexpr double TINY = 1e-12;

// Mean negative log-likelihood of the results, and its gradient by the eight coefficients.
double likelihood(const WDLModel& model, const std::vector<Cell>& cells, double total, double gradient[8]) {
    std::fill(gradient, gradient + 8, 0.0);
    double loss = 0;
    for (const Cell& cell : cells) {
        double a, b;
        wdlShape(model, cell.material, &a, &b);
        double win, lose;
        wdlChances(model, cell.score, cell.material, &win, &lose);
        // A draw is what the two logistics leave over, which can round to zero or below when win
        // and lose nearly fill the whole.
        const double draw = std::max(TINY, 1 - win - lose);
        win = std::max(win, TINY);
        lose = std::max(lose, TINY);
        const double nL = cell.counts[0], nD = cell.counts[1], nW = cell.counts[2];
        loss -= nW * std::log(win) + nD * std::log(draw) + nL * std::log(lose);
        // d chance / d a and d b for a logistic of (score - a) / b.
        const double w1 = win * (1 - win), l1 = lose * (1 - lose);
        // Example: at score = a the win chance is 0.5 and w1 is 0.25, so with b = 100 raising a by
        // one lowers the win chance by 0.0025.
        const double dWinA = -w1 / b, dWinB = -w1 * (cell.score - a) / (b * b);
        // Losing is the same logistic taken at the negated score, which is why the score changes
        // sign here.
        const double dLoseA = -l1 / b, dLoseB = -l1 * (-cell.score - a) / (b * b);
        // The draw term has the opposite sign because draw = 1 - win - lose, so its derivative is
        // minus the sum of the other two.
        const double dA = -(nW * dWinA / win + nL * dLoseA / lose - nD * (dWinA + dLoseA) / draw);
        const double dB = -(nW * dWinB / win + nL * dLoseB / lose - nD * (dWinB + dLoseB) / draw);
        // Chain rule from a and b to their cubic coefficients. The highest power comes first, so
        // index 3 of each group is the constant term; this order must match wdlShape.
        const double x = cell.material / WDL_MATERIAL_SCALE;
        const double powers[4] = {x * x * x, x * x, x, 1};
        for (int k = 0; k < 4; k++) {
            gradient[k] += dA * powers[k];
            gradient[4 + k] += dB * powers[k];
        }
    }
    for (int k = 0; k < 8; k++) gradient[k] /= total;
    return loss / total;
}

WDLModel fit(const std::vector<Cell>& cells, double total) {
    // Starts with the same curve for every material: a = 200 and b = 100 give about 12% wins, 12%
    // losses and 76% draws at score 0. b must not start at zero, as the gradient divides by it.
    WDLModel model = {{0, 0, 0, 200}, {0, 0, 0, 100}};
    // Flat view of the coefficients in the order likelihood fills the gradient: a in 0..3, b in
    // 4..7.
    double* parameters[8] = {&model.a[0], &model.a[1], &model.a[2], &model.a[3],
                             &model.b[0], &model.b[1], &model.b[2], &model.b[3]};
    double m[8] = {}, v[8] = {}, gradient[8];
    const double beta1 = 0.9, beta2 = 0.999;
    const int steps = 6000;
    for (int step = 1; step <= steps; step++) {
        const double loss = likelihood(model, cells, total, gradient);
        // Steps 1..2999 use 2.0, 3000..4999 use 0.3 and the rest 0.05. Adam moves a coefficient by
        // roughly the rate, so smaller rates let it settle.
        const double rate = step < steps / 2 ? 2.0 : step < 5 * steps / 6 ? 0.3 : 0.05;
        for (int k = 0; k < 8; k++) {
            m[k] = beta1 * m[k] + (1 - beta1) * gradient[k];
            v[k] = beta2 * v[k] + (1 - beta2) * gradient[k] * gradient[k];
            // Undoes the pull of the zero start: at step 1, m is 0.1 of the gradient and is
            // divided by 0.1, giving the gradient itself.
            const double mHat = m[k] / (1 - std::pow(beta1, step)), vHat = v[k] / (1 - std::pow(beta2, step));
            *parameters[k] -= rate * mHat / (std::sqrt(vHat) + 1e-12);
        }
        // Progress goes to stderr, leaving stdout for the results. The loss shown was measured
        // before this step's update.
        if (step % 1000 == 0 || step == 1) std::fprintf(stderr, "step %d: mean log-loss %.6f\n", step, loss);
    }
    return model;
}

// Sums in positions, not shares, indexed like Cell::counts; printBin turns them into percentages.
struct Bin {
    double observed[3] = {}, predicted[3] = {}, count = 0;
};

void addToBin(Bin& bin, const WDLModel& model, const Cell& cell) {
    double win, lose;
    wdlChances(model, cell.score, cell.material, &win, &lose);
    const double n = cell.counts[0] + cell.counts[1] + cell.counts[2];
    for (int r = 0; r < 3; r++) bin.observed[r] += cell.counts[r];
    // Weighted by the cell's positions: 40 positions at a win chance of 0.25 add 10 expected wins.
    bin.predicted[2] += n * win;
    bin.predicted[0] += n * lose;
    bin.predicted[1] += n * (1 - win - lose);
    bin.count += n;
}

void printBin(const char* label, const Bin& bin) {
    // An empty bin prints no row, which also avoids dividing by zero.
    if (bin.count == 0) return;
    auto share = [&](const double* part, int r) { return 100 * part[r] / bin.count; };
    std::printf("| %s | %.0f | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f |\n", label, bin.count, share(bin.observed, 2),
                share(bin.observed, 1), share(bin.observed, 0), share(bin.predicted, 2), share(bin.predicted, 1),
                share(bin.predicted, 0));
}

void printTables(const WDLModel& model, const std::vector<Cell>& cells) {
    // Each bin includes its lower edge and excludes the next, so the positive edges are one higher
    // to mirror the negative side: -30..-11 pairs with 11..30. The last bin takes everything from
    // 801 up.
    const int edges[] = {-2500, -800, -400, -250, -150, -100, -60, -30, -10, 11, 31, 61, 101, 151, 251, 401, 801, 2500};
    const int binCount = static_cast<int>(sizeof edges / sizeof edges[0]) - 1;
    std::vector<Bin> bins(binCount);
    for (const Cell& cell : cells)
        for (int i = 0; i < binCount; i++)
            if (cell.score >= edges[i] && (cell.score < edges[i + 1] || i == binCount - 1)) {
                addToBin(bins[i], model, cell);
                break;
            }
    std::printf("\n| White's score | positions | observed W / D / L %% | predicted W / D / L %% |\n|---|---|---|---|\n");
    for (int i = 0; i < binCount; i++) {
        char label[32];
        std::snprintf(label, sizeof label, "%d..%d", edges[i], i == binCount - 1 ? edges[i + 1] : edges[i + 1] - 1);
        printBin(label, bins[i]);
    }

    // By material, scores between 50 and 300 for either side, where the shape matters most.
    const int materialEdges[] = {17, 30, 45, 60, 70, 79};
    std::printf("\n| material | positions (score 50..300 either way, as White +) | observed W / D / L %% | predicted W / D / L %% |\n|---|---|---|---|\n");
    for (int i = 0; i < 5; i++) {
        Bin bin;
        for (const Cell& cell : cells) {
            if (cell.material < materialEdges[i] || cell.material >= materialEdges[i + 1]) continue;
            if (cell.score >= 50 && cell.score <= 300) addToBin(bin, model, cell);
            if (cell.score <= -50 && cell.score >= -300) {
                // Swaps the sides so the bin reads from the side that is ahead: score -120 with
                // counts {30, 50, 20} becomes +120 with {20, 50, 30}.
                Cell mirrored{cell.material, -cell.score, {cell.counts[2], cell.counts[1], cell.counts[0]}};
                addToBin(bin, model, mirrored);
            }
        }
        char label[32];
        std::snprintf(label, sizeof label, "%d..%d", materialEdges[i], materialEdges[i + 1] - 1);
        printBin(label, bin);
    }
    std::printf("\n| material | a (50%% win score) | b (spread) | draw at score 0 %% |\n|---|---|---|---|\n");
    // These rows come from the model alone, without the records. At score a the win logistic is
    // exactly one half, hence the column's title.
    for (int material : {20, 30, 40, 50, 58, 68, 78}) {
        double a, b, win, lose;
        wdlShape(model, material, &a, &b);
        wdlChances(model, 0, material, &win, &lose);
        std::printf("| %d | %.1f | %.1f | %.1f |\n", material, a, b, 100 * (1 - win - lose));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: morvane-wdl-fit FILE|FOLDER...\n");
        return 2;
    }
    std::vector<std::string> files;
    std::string error;
    if (!expandRecordPaths(std::vector<std::string>(argv + 1, argv + argc), files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Counts counts;
    // One unreadable file ends the run, so no model is fitted to part of the requested data.
    for (const std::string& file : files)
        if (!addFile(file.c_str(), counts)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
    std::vector<Cell> cells = cellsOf(counts);
    // Must come before the fit, which divides by the total. It also catches files whose records
    // were all skipped.
    if (cells.empty()) {
        std::fprintf(stderr, "no records\n");
        return 1;
    }
    const double total = static_cast<double>(counts.records);
    std::printf("%llu records\n", static_cast<unsigned long long>(counts.records));
    const WDLModel model = fit(cells, total);
    // Required by likelihood but not read afterwards. Both models are scored on the same cells, so
    // the two losses compare directly.
    double gradient[8];
    std::printf("fitted: mean log-loss %.6f; the engine's current table: %.6f\n",
                likelihood(model, cells, total, gradient), likelihood(FittedWDLModel, cells, total, gradient));
    std::printf("\nconst WDLModel FittedWDLModel = {\n    {%.3f, %.3f, %.3f, %.3f},\n    {%.3f, %.3f, %.3f, %.3f},\n};\n",
                model.a[0], model.a[1], model.a[2], model.a[3], model.b[0], model.b[1], model.b[2], model.b[3]);
    std::printf("\nfitted model:\n");
    printTables(model, cells);
    return 0;
}
