// morvane-datagen: self-play training data from the engine's own games, and the text dump of
// the record files it writes.
//
//   morvane-datagen [--workers T] [--games N | --positions N] [--nodes N] [--hard-factor F] [--seed S] [--out DIR]
//                   [--chess960 SHARE] [--syzygy PATHS] [--hash MB] [--progress SECONDS]
//                   [--nnue] [--net FILE]
//   morvane-datagen dump FILE|FOLDER... [--limit N]
//   morvane-datagen stats FILE|FOLDER...
//   morvane-datagen import PGN... --out DIR
//
// Worker i appends its records to DIR/worker-S-i.bin; the same seed and worker count give the
// same files byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "board/tables.h"
#include "board/zobrist.h"
#include "datagen/generator.h"
#include "datagen/import_command.h"
#include "datagen/record_dump.h"
#include "datagen/record_stats.h"
#include "datagen/worker_processes.h"
#include "eval/nnue/network.h"
#include "search/node_steps.h"
#include "search/search.h"
#include "tablebases/tablebases.h"
#include "training/record_paths.h"

namespace {

// Picks a job from the first argument: dump, stats or import when it is exactly that word, the
// usage text for --help or -h, and the generator for anything else. Each job reads its own
// arguments and returns the exit status: 0 for success, 1 for a run that failed, 2 for arguments
// it cannot use. The generator sets up in order the options, board tables and keys, evaluation,
// output folder and tablebases, and only then starts the workers, which receive the finished
// options.
constexpr uint64_t DEFAULT_GAMES = 100;

void printUsage() {
    std::fprintf(stderr,
                 "usage: morvane-datagen [--workers T] [--games N | --positions N] [--nodes N] [--hard-factor F]\n"
                 "                       [--seed S] [--out DIR] [--chess960 SHARE] [--syzygy PATHS] [--hash MB]\n"
                 "                       [--progress SECONDS] [--nnue] [--net FILE]\n"
                 "       morvane-datagen dump FILE|FOLDER... [--limit N]\n"
                 "       morvane-datagen stats FILE|FOLDER...\n"
                 "       morvane-datagen import PGN... --out DIR\n");
}

// The first character must be a digit because strtoull itself skips spaces and takes a sign,
// turning "-1" into a huge count. Text left after the number, as in "12k", is refused, though out
// has been changed by then. A null text, meaning a missing value, is refused too.
bool readCount(const char* text, uint64_t& out) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return *end == '\0';
}

// Both ends of 0 to 1 are allowed. Empty text is refused up front, since strtod would stop at its
// terminator and it would pass as 0. "nan" fails because its comparisons are false.
bool readFraction(const char* text, double& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    out = std::strtod(text, &end);
    return *end == '\0' && out >= 0 && out <= 1;
}

// Works like readFraction but without an upper bound, so 0 and even "inf" are accepted.
bool readSeconds(const char* text, double& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    out = std::strtod(text, &end);
    return *end == '\0' && out >= 0;
}

// Reads the options into `options`; false (with a message) on anything it does not understand.
bool readOptions(int argc, char** argv, GeneratorOptions& options) {
    for (int i = 1; i < argc; i++) {
        const char* name = argv[i];
        // Null when the option is the last argument; every branch that takes a value refuses null
        // through ok.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t number = 0;
        bool ok = true;
        if (std::strcmp(name, "--workers") == 0) {
            ok = readCount(value, number) && number >= 1 && number <= 4096;
            // Assigned even when the range test failed. That does no harm, because the false
            // return makes runGenerator stop without using the options.
            options.workers = static_cast<int>(number);
        } else if (std::strcmp(name, "--games") == 0) {
            // 0 is refused because a target of 0 means that none was given.
            ok = readCount(value, options.games) && options.games > 0;
        } else if (std::strcmp(name, "--positions") == 0) {
            ok = readCount(value, options.positions) && options.positions > 0;
        } else if (std::strcmp(name, "--nodes") == 0) {
            // With this limit and the one on --hard-factor, the hard node count is at most 2^40 *
            // 100, about 1.1e14, which fits easily in 64 bits.
            ok = readCount(value, number) && number >= 1 && number <= (1ull << 40);
            options.play.softNodes = number;
        } else if (std::strcmp(name, "--hard-factor") == 0) {
            ok = readCount(value, number) && number >= 1 && number <= 100;
            options.play.hardNodeFactor = number;
        } else if (std::strcmp(name, "--seed") == 0) {
            ok = readCount(value, options.seed);
        } else if (std::strcmp(name, "--out") == 0) {
            ok = value && *value;
            if (ok) options.outFolder = value;
        } else if (std::strcmp(name, "--chess960") == 0) {
            ok = readFraction(value, options.play.chess960Share);
        } else if (std::strcmp(name, "--syzygy") == 0) {
            ok = value && *value;
            if (ok) options.syzygyPath = value;
        } else if (std::strcmp(name, "--hash") == 0) {
            ok = readCount(value, number) && number >= 1 && number <= 4096;
            options.hashMegabytes = static_cast<int>(number);
        } else if (std::strcmp(name, "--progress") == 0) {
            ok = readSeconds(value, options.progressSeconds);
        } else if (std::strcmp(name, "--nnue") == 0) {
            options.useNet = true;
            // This option has no value, so the step over a value at the end of the loop must be
            // skipped; otherwise the next option would be lost.
            continue;
        } else if (std::strcmp(name, "--net") == 0) {
            ok = value && *value;
            if (ok) options.netFile = value;
            // Naming a net file turns the net on by itself, so --nnue is not needed with it.
            options.useNet = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", name);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "option %s needs a valid value\n", name);
            return false;
        }
        // Steps over the value just read; the loop's own increment then reaches the next option.
        i++;
    }
    if (options.games && options.positions) {
        std::fprintf(stderr, "give --games or --positions, not both\n");
        return false;
    }
    // From here on exactly one of the two targets is nonzero, which the summary line in
    // runGenerator relies on to choose its word and number.
    if (!options.games && !options.positions) options.games = DEFAULT_GAMES;
    return true;
}

// One less than the cores by default, never more than the cores.
int chooseWorkerCount(int requested) {
    // hardware_concurrency may return 0 when the number is not known, which is then taken as one
    // core.
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores < 1) cores = 1;
    // With 8 cores this gives 7 workers, with 1 core it gives 1. Only the default reaches this
    // case, since --workers refuses 0.
    if (requested == 0) return cores > 1 ? cores - 1 : 1;
    if (requested > cores) {
        std::fprintf(stderr, "%d workers asked for, %d cores: running %d\n", requested, cores, cores);
        return cores;
    }
    return requested;
}

// Arguments start at 2, after the word dump. Anything other than --limit is taken as a path, even
// when it begins with a dash, and --limit may stand anywhere among the paths.
int runDump(int argc, char** argv) {
    uint64_t limit = 0;
    std::vector<std::string> paths;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--limit") != 0) {
            paths.push_back(argv[i]);
        } else if (readCount(i + 1 < argc ? argv[i + 1] : nullptr, limit)) {
            i++;
        } else {
            printUsage();
            return 2;
        }
    }
    if (paths.empty()) {
        printUsage();
        return 2;
    }
    std::vector<std::string> files;
    std::string error;
    if (!expandRecordPaths(paths, files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Finding no record files is not an error: the message is printed, the loop below has nothing
    // to do and the status is 0.
    if (files.empty()) std::fprintf(stderr, "no .bin record files in %s\n", paths[0].c_str());
    for (const std::string& file : files) {
        // A negative result means the file could not be read. The dump stops there, with the files
        // before it already printed.
        if (dumpRecordFile(file.c_str(), limit, stdout) < 0) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}

int runStats(int argc, char** argv) {
    if (argc < 3) {
        printUsage();
        return 2;
    }
    // Reading a record back sets up a board, which needs the attack tables and keys.
    initBoardTables();
    initZobrist();
    std::vector<std::string> files;
    std::string error;
    // Every argument after the word stats is a path; there are no options here.
    if (!expandRecordPaths(std::vector<std::string>(argv + 2, argv + argc), files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    RecordStats stats;
    for (const std::string& file : files) {
        if (!addRecordFileStats(file.c_str(), stats)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
    }
    printRecordStats(stats, stdout);
    // The statistics are printed either way, but a nonzero unreadable count still turns the status
    // into 1.
    return stats.unreadable ? 1 : 0;
}

int runImport(int argc, char** argv) {
    std::vector<std::string> paths;
    std::string outFolder;
    // Tells a missing --out from one without a folder name, as both leave outFolder empty and each
    // has its own message.
    bool outGiven = false;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--out") != 0) {
            paths.push_back(argv[i]);
            continue;
        }
        outGiven = true;
        // A closing --out with nothing after it yields an empty name, which is refused below. When
        // --out is repeated, the last one counts.
        outFolder = i + 1 < argc ? argv[++i] : "";
    }
    // Only the first problem is reported, in the order no files, no --out, empty folder name; null
    // means the arguments are complete.
    const char* missing = paths.empty()   ? "import: no PGN file given (\"-\" reads the standard input)"
                          : !outGiven       ? "import: no --out DIR: name the folder the records go to"
                          : outFolder.empty() ? "import: --out needs the folder the records go to"
                                              : nullptr;
    if (missing) {
        std::fprintf(stderr, "%s\n", missing);
        printUsage();
        return 2;
    }
    // Replaying a game sets up boards and makes moves, which need the attack tables and keys.
    initBoardTables();
    initZobrist();
    return importPgnFiles(paths, outFolder);
}

// A worker file that already holds records would get the same games again from the same seed.
void warnAboutRepeatedSeed(const GeneratorOptions& options, int workers) {
    // Looks at the files this seed and worker count will append to, and stops at the first that
    // holds records, so there is one warning at most. The run goes on regardless.
    for (int i = 0; i < workers; i++) {
        std::error_code error;
        std::string path = workerFilePath(options, i);
        if (std::filesystem::exists(path, error) && std::filesystem::file_size(path, error) > 0) {
            std::fprintf(stderr,
                         "warning: %s already holds records; this seed replays the same games (use another --seed)\n",
                         path.c_str());
            return;
        }
    }
}

// The evaluation the games are played with: the hand-written one, the built-in net or a net file.
bool chooseEvaluation(const GeneratorOptions& options) {
    // The built-in net is set up on every run, but its failure matters only when the games need
    // it: with the net turned on and no file named. For the hand-written evaluation or a net file
    // the failure is passed over.
    if (initNetwork() != NET_OK && options.useNet && options.netFile.empty()) {
        std::fprintf(stderr, "the built-in net cannot be read\n");
        return false;
    }
    const char* why = "";
    // Loaded after the built-in net has been set up; why receives the reason shown in the message.
    if (!options.netFile.empty() && !loadNetFile(options.netFile.c_str(), &why)) {
        std::fprintf(stderr, "cannot load the net %s (%s)\n", options.netFile.c_str(), why);
        return false;
    }
    return true;
}

// For a net file the pointer belongs to options.netFile, so it is valid only while that string
// lives unchanged.
const char* evaluationName(const GeneratorOptions& options) {
    return !options.useNet ? "hand-written" : options.netFile.empty() ? "built-in net" : options.netFile.c_str();
}

int runGenerator(int argc, char** argv) {
    GeneratorOptions options;
    if (!readOptions(argc, argv, options)) {
        printUsage();
        return 2;
    }
    initBoardTables();
    initZobrist();
    if (!chooseEvaluation(options)) return 1;
    // The choice must be in the search settings before the workers start, since they play with the
    // options handed over at the end.
    options.play.search.useNNUE = options.useNet;
    int workers = chooseWorkerCount(options.workers);
    std::error_code error;
    // Made here once for all workers: runWorker opens its file in this folder but does not create
    // the folder.
    std::filesystem::create_directories(options.outFolder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", options.outFolder.c_str(), error.message().c_str());
        return 1;
    }
    // Has to come before the workers run, because afterwards the files would hold this run's own
    // records.
    warnAboutRepeatedSeed(options, workers);

    if (!options.syzygyPath.empty()) {
        init_tb(options.syzygyPath.c_str());
        // Read after init_tb, which looks for the tables. When it finds none the games are played
        // without tablebases, and the line printed below says "off".
        options.play.useTablebases = TB_LARGEST > 0;
    }
    std::printf("datagen: %d workers, %llu nodes a move (hard %llu), seed %llu, %s %llu, chess960 share %.2f, "
                "tablebases %s, evaluation %s, out %s\n",
                workers, static_cast<unsigned long long>(options.play.softNodes),
                static_cast<unsigned long long>(options.play.softNodes * options.play.hardNodeFactor),
                static_cast<unsigned long long>(options.seed), options.games ? "games" : "positions",
                static_cast<unsigned long long>(options.games ? options.games : options.positions),
                options.play.chess960Share, options.play.useTablebases ? "on" : "off", evaluationName(options), options.outFolder.c_str());
    // The status is 0 only when runWorkerProcesses reports success.
    return runWorkerProcesses(options, workers) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The job words count only as the first argument; further on, the generator's option reader
    // would meet them and refuse them as unknown.
    if (argc > 1 && std::strcmp(argv[1], "dump") == 0) return runDump(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "stats") == 0) return runStats(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "import") == 0) return runImport(argc, argv);
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage();
        return 0;
    }
    // With no arguments at all this plays DEFAULT_GAMES games with default settings. A mistyped
    // job word also arrives here and ends as an unknown option with status 2.
    return runGenerator(argc, argv);
}
