// A tuning run's workers, the batches they share out, and the progress they print.
#include "tuning_run.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "state_file.h"

namespace {

// Plays a run's batches on several threads that share one state. A worker takes a batch under the
// lock, plays it without the lock, and takes the lock again to apply the result and save the
// state, so results are applied in the order in which batches finish. When a game source or a
// state write fails, a flag stops the handing out of batches; those already being played by other
// workers are still applied if their games succeed.
struct SharedRun {
    SpsaState& state;
    const RunSettings& settings;
    const GameSource& games;
    std::mutex lock;
    // Starts at state.pairs and runs ahead of it by the batches in play, so no two workers get the
    // same pairs.
    int64_t dispatched;  // pairs handed to a worker, applied or not
    int batchesApplied = 0;
    bool failed = false;

    // The next batch at the current values, or false when the run is over.
    bool nextBatch(Perturbation& batch, int& pairs, int64_t& opening) {
        std::lock_guard<std::mutex> guard(lock);
        if (failed || dispatched >= state.iterations) return false;
        // The last batch is cut to fit: 5 pairs in batches of 2 are played as 2, 2 and 1.
        pairs = static_cast<int>(std::min<int64_t>(settings.batchPairs, state.iterations - dispatched));
        // Reads the current values and advances the generator, so it needs the lock as much as the
        // counter does.
        batch = perturb(state, dispatched);
        opening = state.firstOpening + dispatched;
        dispatched += pairs;
        return true;
    }

    void finish(const Perturbation& batch, const BatchResult& result) {
        std::lock_guard<std::mutex> guard(lock);
        applyResult(state, batch, result);
        batchesApplied++;
        std::string error;
        // The result is already applied in memory when the write fails; the run then ends after
        // the batches in play.
        if (!settings.statePath.empty() && !writeStateFile(settings.statePath, state, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            failed = true;
        }
        FILE* out = settings.progress;
        if (!out) return;
        std::fprintf(out, "pairs %lld/%lld  games %lld: +%lld =%lld -%lld  batch +%d =%d -%d\n",
                     static_cast<long long>(state.pairs), static_cast<long long>(state.iterations),
                     static_cast<long long>(state.wins + state.draws + state.losses),
                     static_cast<long long>(state.wins), static_cast<long long>(state.draws),
                     static_cast<long long>(state.losses), result.wins, result.draws, result.losses);
        if (settings.reportEvery > 0 && batchesApplied % settings.reportEvery == 0) printValues(out, state);
        std::fflush(out);
    }

    void fail() {
        std::lock_guard<std::mutex> guard(lock);
        failed = true;
    }

    void work() {
        Perturbation batch;
        int pairs;
        int64_t opening;
        while (nextBatch(batch, pairs, opening)) {
            BatchResult result;
            // Called without the lock, or the workers would play one after another.
            if (!games(batch, pairs, opening, result)) {
                fail();
                return;
            }
            finish(batch, result);
        }
    }
};

}  // namespace

void printValues(FILE* out, const SpsaState& state) {
    std::fprintf(out, "  %-34s %10s %10s %9s %8s\n", "value", "start", "now", "moved", "c_k");
    for (const SpsaParameter& p : state.parameters)
        std::fprintf(out, "  %-34s %10.2f %10.2f %+9.2f %8.2f\n", p.name.c_str(), p.start, p.value, p.value - p.start,
                     perturbationAt(state, p, state.pairs));
}

bool runTuning(SpsaState& state, const RunSettings& settings, const GameSource& games) {
    // The workers hold a reference to this local, so all of them are joined before it is read or
    // leaves scope.
    SharedRun run{state, settings, games, {}, state.pairs};
    std::vector<std::thread> workers;
    for (int i = 0; i < std::max(1, settings.workers); i++) workers.emplace_back([&run] { run.work(); });
    for (std::thread& worker : workers) worker.join();
    return !run.failed && state.pairs >= state.iterations;
}
