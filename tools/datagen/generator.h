// The data generator's run: its options, the counts every worker shares with the parent, and
// the loop of one worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "datagen/self_play.h"

struct GeneratorOptions {
    int workers = 0;          // 0: one less than the cores
    uint64_t games = 0;       // a target over all workers (0: none)
    uint64_t positions = 0;   // a target of kept positions over all workers (0: none)
    uint64_t seed = 1;
    std::string outFolder = "../data";
    std::string syzygyPath;
    // A search of a few thousand nodes fills a small part of even 1 MB; a table that stays in the
    // caches makes the moves about a tenth faster than 16 MB with every core busy.
    int hashMegabytes = 4;
    double progressSeconds = 10;
    bool useNet = false;   // play with a net instead of the hand-written evaluation
    std::string netFile;   // that net's file; empty for the net built into the program
    SelfPlaySettings play;
};

// One worker's counts, written by the worker after each game and read by the parent. They live
// in memory shared between processes, so they are lock-free atomics.
struct WorkerCounts {
    std::atomic<uint64_t> games;
    std::atomic<uint64_t> positions;
    std::atomic<uint64_t> plies;
    std::atomic<uint64_t> searches;
    std::atomic<uint64_t> nodes;
    std::atomic<uint64_t> whiteWins;
    std::atomic<uint64_t> draws;
    std::atomic<uint64_t> blackWins;
    std::atomic<uint64_t> endings[GAME_ENDING_COUNT];  // games by the rule that ended them
    std::atomic<int> finished;  // 1 done, 2 failed
};

// This worker's share of a target split over `workers` (the first ones take the remainder).
uint64_t workerShare(uint64_t total, int worker, int workers);

// The file worker `worker` appends to.
std::string workerFilePath(const GeneratorOptions& options, int worker);

// A file cut inside a record (a run ended mid-write) would shift every record appended after
// it: drops the partial record at its end before appending; false (with a message) when it cannot.
bool dropPartialRecord(const std::string& path);

// Plays worker `worker`'s games until its share of the target is met or `stop` is raised,
// appending each game's records to its file at the game's end. Sets up its own table and pool;
// returns false (with a message) when it cannot, or when a write fails.
bool runWorker(const GeneratorOptions& options, int worker, int workers, WorkerCounts& counts,
               const std::atomic<int>& stop);
