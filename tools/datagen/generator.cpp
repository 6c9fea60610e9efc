// The loop of one data generator worker.
#include "datagen/generator.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "search/openings.h"
#include "search/pool.h"
#include "search/tt.h"

namespace {

// Plays self-play games for one worker and appends their training records to that worker's own
// file. runWorker trims a half-written record, opens the file, sets up a one-thread search, then
// repeats: seed a random source, choose an opening it has not used, play, write, flush, count.
// Counts rise only after a game's records are flushed, and shareIsMet reads them back between
// games, so a target ends the loop without cutting a game short.
void countGame(const SelfPlayGame& game, WorkerCounts& counts) {
    counts.positions.fetch_add(game.records.size());
    counts.plies.fetch_add(static_cast<uint64_t>(game.plies));
    counts.searches.fetch_add(game.searches);
    counts.nodes.fetch_add(game.nodes);
    // whiteResult is 2 for a white win and 0 for a black win; any other value is counted as a
    // draw.
    std::atomic<uint64_t>& result = game.whiteResult == 2 ? counts.whiteWins
                                    : game.whiteResult == 0 ? counts.blackWins
                                                            : counts.draws;
    result.fetch_add(1);
    counts.endings[static_cast<int>(game.ending)].fetch_add(1);
    counts.games.fetch_add(1);
}

// A target of 0 is no target and its test is skipped. The position count grows by whole games, so
// it can end above the share.
bool shareIsMet(const GeneratorOptions& options, int worker, int workers, const WorkerCounts& counts) {
    if (options.games && counts.games.load() >= workerShare(options.games, worker, workers)) return true;
    if (options.positions && counts.positions.load() >= workerShare(options.positions, worker, workers)) return true;
    return false;
}

}  // namespace

// A file cut inside a record (a worker ended mid-write) would shift every record appended after
// it: the partial record is dropped first.
bool dropPartialRecord(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return true;  // opening it for appending reports the trouble
    // Were a record 32 bytes, a file of 100 would have 100 % 32 = 4 bytes over and be cut to 96.
    uintmax_t whole = size - size % sizeof(TrainingRecord);
    if (whole == size) return true;
    std::filesystem::resize_file(path, whole, error);
    if (error) {
        std::fprintf(stderr, "cannot drop the partial record at the end of %s\n", path.c_str());
        return false;
    }
    std::fprintf(stderr, "dropped a partial record (%ju bytes) at the end of %s\n", size - whole, path.c_str());
    return true;
}

// Splitting 10 over 4 workers gives 10 / 4 = 2 each with 2 left over, so workers 0 and 1 get 3 and
// the others 2. A share of 0 counts as met at once.
uint64_t workerShare(uint64_t total, int worker, int workers) {
    uint64_t n = static_cast<uint64_t>(workers);
    return total / n + (static_cast<uint64_t>(worker) < total % n ? 1 : 0);
}

// The seed is part of the name, so runs with different seeds never append to each other's files.
std::string workerFilePath(const GeneratorOptions& options, int worker) {
    return options.outFolder + "/worker-" + std::to_string(options.seed) + "-" + std::to_string(worker) + ".bin";
}

bool runWorker(const GeneratorOptions& options, int worker, int workers, WorkerCounts& counts,
               const std::atomic<int>& stop) {
    std::string path = workerFilePath(options, worker);
    if (!dropPartialRecord(path)) return false;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        std::fprintf(stderr, "worker %d: cannot open %s for appending\n", worker, path.c_str());
        return false;
    }
    SearchThread* pool = createThreadPool(1);
    if (!pool || !initTT(static_cast<uint64_t>(options.hashMegabytes))) {
        std::fprintf(stderr, "worker %d: cannot allocate the search state\n", worker);
        std::fclose(file);
        return false;
    }
    // Openings seen by this worker; the key split keeps other workers' openings apart.
    std::unordered_set<uint64_t> openings;
    OpeningRules rules;
    rules.chess960Share = options.play.chess960Share;
    rules.worker = worker;
    rules.workers = workers;
    const SearchLimits openingLimits = moveSearchLimits(options.play);
    SelfPlayGame game;
    bool written = true;
    // The index starts at 0 on each run, so the same seed and worker draw the same random
    // sequences again.
    for (uint64_t index = 0; written && !stop.load() && !shareIsMet(options, worker, workers, counts); index++) {
        XorShiftRandom random = gameRandom(options.seed, worker, index);
        Board start;
        OpeningSearch judged;
        // A start position whose key was already used is drawn again; judged then belongs to the
        // opening that is kept.
        do chooseOpening(pool, openingLimits, options.play.search, rules, random, 0, start, &judged);
        while (!openings.insert(start.key).second);
        playSelfPlayGame(pool, options.play, start, judged, game);
        written = writeTrainingRecords(file, game.records.data(), game.records.size()) && std::fflush(file) == 0;
        if (written) countGame(game, counts);
        else std::fprintf(stderr, "worker %d: cannot write to %s\n", worker, path.c_str());
    }
    std::fclose(file);
    freeThreadPool(pool);
    return written;
}
