// Importing PGN files: the files read game by game, the records appended, the summary.
#include "datagen/import_command.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "datagen/generator.h"
#include "datagen/pgn_import.h"

namespace {

// Totals over all the paths of one import. A file that does not open adds to both fields, so
// unreadable files are also among those read.
struct FileCounts {
    int read = 0;
    int unreadable = 0;  // not opened, or a read error before their end
};

// Imports the games of one open file; false when a write fails.
bool importFile(std::FILE* in, const char* name, std::FILE* out, ImportCounts& counts, FileCounts& files) {
    // The reader, the game and the record buffer are reused for all games of the file, so memory
    // does not grow with the number of games.
    PgnReader reader;
    PgnGame game;
    std::vector<TrainingRecord> records;
    openPgnReader(reader, in);
    bool written = true;
    while (written && readPgnGame(reader, game)) {
        // Emptied before each game, so that the write below appends only this game's records.
        records.clear();
        importGame(game, records, counts);
        written = writeTrainingRecords(out, records.data(), records.size());
    }
    files.read++;
    // The loop ends in the same way at the end of the file and on a read error; this flag tells
    // them apart. Games read before the error stay in the output.
    if (reader.readFailed) {
        std::fprintf(stderr, "cannot read %s to its end: the rest of it is left out\n", name);
        files.unreadable++;
    }
    return written;
}

void printSummary(const ImportCounts& counts, const FileCounts& files, const std::string& outPath) {
    // The total of moves is not stored anywhere: it is the sum of book moves, moves without a
    // score and every entry of the positions array, the kept ones included.
    uint64_t games = 0, moves = counts.bookMoves + counts.unscoredMoves;
    for (uint64_t n : counts.games) games += n;
    for (uint64_t n : counts.positions) moves += n;
    std::printf("import: files %d (unreadable %d), games %llu:", files.read, files.unreadable,
                static_cast<unsigned long long>(games));
    // The comma goes before each reason but the first, so the list has none at its end.
    for (int i = 0; i < GAME_SKIP_COUNT; i++)
        std::printf("%s %s %llu", i ? "," : "", GameSkipNames[i], static_cast<unsigned long long>(counts.games[i]));
    auto positions = [&](PositionSkip skip) {
        return static_cast<unsigned long long>(counts.positions[static_cast<int>(skip)]);
    };
    std::printf("\nimport: moves of imported games %llu: book %llu, without a score %llu, mate score %llu, "
                "in check %llu, not quiet %llu, kept %llu\n",
                static_cast<unsigned long long>(moves), static_cast<unsigned long long>(counts.bookMoves),
                static_cast<unsigned long long>(counts.unscoredMoves), positions(PositionSkip::MATE_SCORE),
                positions(PositionSkip::IN_CHECK), positions(PositionSkip::NOT_QUIET), positions(PositionSkip::KEPT));
    std::printf("import: %llu positions appended to %s\n", positions(PositionSkip::KEPT), outPath.c_str());
    std::fflush(stdout);
}

}  // namespace

std::string importFilePath(const std::string& outFolder) { return outFolder + "/imported.bin"; }

// A file that cannot be read is noted and the import goes on with the next, but a failed write
// ends it. Both give status 1, and the summary is printed in either case.
int importPgnFiles(const std::vector<std::string>& paths, const std::string& outFolder) {
    std::error_code error;
    std::filesystem::create_directories(outFolder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", outFolder.c_str(), error.message().c_str());
        return 1;
    }
    std::string outPath = importFilePath(outFolder);
    if (!dropPartialRecord(outPath)) return 1;
    std::FILE* out = std::fopen(outPath.c_str(), "ab");
    if (!out) {
        std::fprintf(stderr, "cannot open %s for appending\n", outPath.c_str());
        return 1;
    }
    ImportCounts counts;
    FileCounts files;
    bool written = true;
    for (const std::string& path : paths) {
        if (!written) break;
        bool standardInput = path == "-";
        // Standard input was not opened here, so it is not closed here either.
        std::FILE* in = standardInput ? stdin : std::fopen(path.c_str(), "rb");
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            files.read++;
            files.unreadable++;
            continue;
        }
        written = importFile(in, path.c_str(), out, counts, files);
        if (!standardInput) std::fclose(in);
    }
    // Output is buffered, so a full disk may show only at the flush or the close. Each call stands
    // before its "&&" so that it runs even after an earlier failure; the other way round, the file
    // could stay open.
    written = std::fflush(out) == 0 && written;
    written = std::fclose(out) == 0 && written;
    printSummary(counts, files, outPath);
    if (!written) std::fprintf(stderr, "cannot write to %s\n", outPath.c_str());
    return written && files.unreadable == 0 ? 0 : 1;
}
