// The generator's worker processes on POSIX: copies of this process, shared memory for the counts, signals.
#include "datagen/worker_processes.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "platform/threads.h"
#include "process/child_process.h"

namespace {

// Ordinary memory, not part of the shared mapping, so the parent and each worker process keep
// their own count. It is atomic because the handler can interrupt code that is reading it, and a
// worker uses it from two threads.
std::atomic<int> STOP_REQUESTED{0};

// Counts the stop signals: the parent passes the first on to the workers, which finish their
// games, and ends them at once on the second.
void requestStop(int) { STOP_REQUESTED.fetch_add(1); }

void catchSignal(int signal) {
    // The zeroed flags leave SA_RESTART off, so a caught signal cuts a sleep short and the waiting
    // loop can act on it before its 100 ms are over.
    struct sigaction action{};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// The split keeps the nanoseconds below one second, as nanosleep demands: 1500 ms becomes 1 s and
// 500000000 ns. A sleep cut short by a signal is not resumed.
void sleepMilliseconds(long ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// Lives on workerProcess's stack, so the thread must be joined before that function returns.
// `succeeded` can be a plain bool because it is written before `done` is set and read after the
// join.
struct WorkerRun {
    const GeneratorOptions* options;
    int worker;
    int workers;
    WorkerCounts* counts;
    bool succeeded;
    std::atomic<int> done;
};

void runWorkerThread(void* argument) {
    WorkerRun& run = *static_cast<WorkerRun*>(argument);
    run.succeeded = runWorker(*run.options, run.worker, run.workers, *run.counts, STOP_REQUESTED);
    run.done.store(1);
}

// `parent` is taken before the copy is made. A worker asking for its parent's id only once it runs
// could already have lost that parent and would then never notice.
struct WorkerStart {
    const GeneratorOptions* options;
    int worker;
    int workers;
    WorkerCounts* counts;
    pid_t parent;
};

// The body of a worker process: the game loop on a thread with a search-sized stack, while this
// thread watches for the parent's end (a worker left alone stops after its game). Returns the
// process's exit status.
int workerProcess(void* argument) {
    const WorkerStart& start = *static_cast<const WorkerStart*>(argument);
    const GeneratorOptions& options = *start.options;
    const int worker = start.worker, workers = start.workers;
    WorkerCounts& counts = *start.counts;
    const pid_t parent = start.parent;
    // Ctrl-C reaches the whole process group; only the parent's word stops a worker.
    signal(SIGINT, SIG_IGN);
    // The copy begins with whatever the parent had counted by then, so the worker's own count is
    // set back to zero before its game loop sees it.
    STOP_REQUESTED.store(0);
    WorkerRun run{&options, worker, workers, &counts, false, {0}};
    PlatformThread thread{};
    if (startThread(thread, runWorkerThread, &run)) {
        while (!run.done.load()) {
            // When the parent dies the worker is handed to another process and getppid changes,
            // which counts as a stop request. Storing 1 again on later rounds changes nothing.
            if (getppid() != parent) STOP_REQUESTED.store(1);
            sleepMilliseconds(100);
        }
        joinThread(thread);
    } else {
        std::fprintf(stderr, "worker %d: cannot start its thread\n", worker);
    }
    // 1 marks success and 2 failure; a thread that never started leaves `succeeded` false and so
    // gives 2. The parent's verdict rests on the exit status below, not on this mark.
    counts.finished.store(run.succeeded ? 1 : 2);
    std::fflush(stderr);
    return run.succeeded ? 0 : 1;
}

struct Totals {
    uint64_t games = 0, positions = 0, plies = 0, searches = 0, nodes = 0, whiteWins = 0, draws = 0, blackWins = 0;
    uint64_t endings[GAME_ENDING_COUNT] = {};
};

// Each counter is loaded on its own, so a sum taken while workers run may mix slightly different
// moments. The summary's sum comes after every started worker has been reaped and is final.
Totals sumCounts(const WorkerCounts* counts, int workers) {
    Totals t;
    for (int i = 0; i < workers; i++) {
        t.games += counts[i].games.load();
        t.positions += counts[i].positions.load();
        t.plies += counts[i].plies.load();
        t.searches += counts[i].searches.load();
        t.nodes += counts[i].nodes.load();
        t.whiteWins += counts[i].whiteWins.load();
        t.draws += counts[i].draws.load();
        t.blackWins += counts[i].blackWins.load();
        for (int e = 0; e < GAME_ENDING_COUNT; e++) t.endings[e] += counts[i].endings[e].load();
    }
    return t;
}

// A percentage, 1 of 8 giving 12.5; an empty whole gives 0, as in a progress line printed before
// the first game is over.
double share(uint64_t part, uint64_t whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0; }

void printProgress(const Totals& t, double seconds) {
    std::printf("games %llu positions %llu (%.0f/s) white %.1f%% draw %.1f%% black %.1f%% time %.0fs\n",
                static_cast<unsigned long long>(t.games), static_cast<unsigned long long>(t.positions),
                seconds > 0 ? static_cast<double>(t.positions) / seconds : 0.0, share(t.whiteWins, t.games),
                share(t.draws, t.games), share(t.blackWins, t.games), seconds);
    std::fflush(stdout);
}

void printSummary(const Totals& t, double seconds, int workers) {
    double perSecond = seconds > 0 ? static_cast<double>(t.positions) / seconds : 0.0;
    std::printf("summary: games %llu positions %llu white %.1f%% draw %.1f%% black %.1f%% mean game length %.1f plies\n",
                static_cast<unsigned long long>(t.games), static_cast<unsigned long long>(t.positions),
                share(t.whiteWins, t.games), share(t.draws, t.games), share(t.blackWins, t.games),
                t.games ? static_cast<double>(t.plies) / static_cast<double>(t.games) : 0.0);
    std::printf("summary: endings");
    // The index is the GameEnding value, so the names must stand in the enum's order.
    for (int e = 0; e < GAME_ENDING_COUNT; e++)
        std::printf("%s %s %llu", e ? "," : "", GameEndingNames[e], static_cast<unsigned long long>(t.endings[e]));
    std::printf(", mean nodes a move %.0f\n",
                t.searches ? static_cast<double>(t.nodes) / static_cast<double>(t.searches) : 0.0);
    std::printf("summary: %.1f s, %.0f positions/s, %.1f positions/s per worker (%d workers)\n", seconds, perSecond,
                perSecond / workers, workers);
    std::fflush(stdout);
}

}  // namespace

bool runWorkerProcesses(const GeneratorOptions& options, int workers) {
    // Mapped before any worker starts, because only a shared mapping stays common to parent and
    // copies; with ordinary memory the parent would keep reading zeros. Zero workers make the
    // length 0, which mmap refuses, so the call returns false.
    void* shared = mmap(nullptr, sizeof(WorkerCounts) * static_cast<size_t>(workers), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::fprintf(stderr, "cannot map the workers' counts\n");
        return false;
    }
    WorkerCounts* counts = static_cast<WorkerCounts*>(shared);
    for (int i = 0; i < workers; i++) new (&counts[i]) WorkerCounts{};
    // Installed before the first copy, so that the workers inherit the SIGTERM handler and an
    // interrupt during start-up is counted.
    catchSignal(SIGINT);
    catchSignal(SIGTERM);
    // Text still in the buffers would be copied into each worker and could be printed again from
    // there.
    std::fflush(stdout);
    std::fflush(stderr);

    double start = static_cast<double>(tickCount());
    std::vector<ChildProcess> children;
    bool failed = false;
    for (int i = 0; i < workers && !failed; i++) {
        WorkerStart start{&options, i, workers, &counts[i], getpid()};
        ChildProcess child;
        if (!startCopy(child, workerProcess, &start)) {
            std::fprintf(stderr, "cannot start worker %d\n", i);
            failed = true;
            // Acts like a first interrupt: the loop below sends SIGTERM to the workers already
            // running and waits for them. If the third of four fails to start, two are stopped
            // this way and the fourth is never tried.
            STOP_REQUESTED.store(1);
        } else {
            children.push_back(child);
        }
    }

    double lastReport = start;
    size_t running = children.size();
    int stopsPassedOn = 0;
    while (running > 0) {
        sleepMilliseconds(100);
        int stops = STOP_REQUESTED.load();
        // `stopsPassedOn` only climbs, 0 to 1 to 2, so each stage is signalled once. Two
        // interrupts within one sleep go straight from 0 to 2, and the workers get SIGKILL without
        // a SIGTERM first.
        if (stops > stopsPassedOn && stopsPassedOn < 2) {
            stopsPassedOn = stops >= 2 ? 2 : 1;
            if (stopsPassedOn == 2) std::fprintf(stderr, "stopping the workers at once\n");
            for (const ChildProcess& child : children) signalChild(child, stopsPassedOn == 2 ? SIGKILL : SIGTERM);
        }
        for (ChildProcess& child : children) {
            // A negative pid marks a child already reaped; without the skip, `running` could drop
            // twice for one worker and the loop end too early.
            if (child.pid < 0) continue;
            int status = 0;
            ChildEnd end = reapChild(child, &status, false);
            if (end == ChildEnd::RUNNING) continue;
            // LOST is tested first because `status` may still be 0, which would read as a normal
            // exit. A worker ended by SIGKILL has not exited normally, so a second interrupt makes
            // the whole run return false.
            if (end == ChildEnd::LOST || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
            running--;
        }
        double now = static_cast<double>(tickCount());
        // The clock is in milliseconds, hence the factor 1000. No progress line is printed once
        // the last worker has ended, since the summary follows directly.
        if (options.progressSeconds > 0 && now - lastReport >= options.progressSeconds * 1000 && running > 0) {
            printProgress(sumCounts(counts, workers), (now - start) / 1000);
            lastReport = now;
        }
    }
    // The counts are read here for the last time and must be summed before the mapping is
    // released.
    printSummary(sumCounts(counts, workers), (static_cast<double>(tickCount()) - start) / 1000, workers);
    munmap(shared, sizeof(WorkerCounts) * static_cast<size_t>(workers));
    return !failed;
}
