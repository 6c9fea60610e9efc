// Importing PGN files: the files read game by game, the records appended, the summary.
#include "datagen/import_command.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "datagen/generator.h"
#include "datagen/pgn_import.h"

namespace {

// Turns PGN games into training records appended to one file, then prints a summary and gives an
// exit status. importPath opens each input and importFile reads it game by game, passing what
// importGame produces to appendRecords. Trouble comes in two kinds: an unreadable input is counted
// in FileCounts and the import moves on to the next path, while a failed write returns false up
// the chain and stops everything. RecordOutput carries the file and its failure through these
// calls, and is closed before the summary because closing can still fail.
struct FileCounts {
    int read = 0;
    int unreadable = 0;  // not opened, a folder, compressed, or a read error before their end
};

// The import's record file, made (with its folder) only when the first records come, so that an
// import that keeps nothing leaves nothing behind.
struct RecordOutput {
    std::string folder, path;
    std::FILE* file = nullptr;
    // Set by the first failure to open, write or close and never cleared, so the summary can tell
    // it from an import that kept nothing.
    bool failed = false;
};

// A folder that already exists is no error here. The partial record has to go before the file is
// opened, since appending starts at whatever end the file then has.
bool openRecordOutput(RecordOutput& output) {
    std::error_code error;
    std::filesystem::create_directories(output.folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", output.folder.c_str(), error.message().c_str());
        return false;
    }
    if (!dropPartialRecord(output.path)) return false;
    output.file = std::fopen(output.path.c_str(), "ab");
    if (!output.file) std::fprintf(stderr, "cannot open %s for appending\n", output.path.c_str());
    return output.file != nullptr;
}

// False when the records cannot be written; the import stops there.
bool appendRecords(RecordOutput& output, const std::vector<TrainingRecord>& records) {
    // A game without records returns before the file is opened; it is a success unless an earlier
    // write failed.
    if (records.empty() || output.failed) return !output.failed;
    if (!output.file && !openRecordOutput(output)) {
        output.failed = true;
        return false;
    }
    if (!writeTrainingRecords(output.file, records.data(), records.size())) {
        std::fprintf(stderr, "cannot write to %s\n", output.path.c_str());
        output.failed = true;
    }
    return !output.failed;
}

// A file that was never opened closes successfully, unless opening it was what failed.
bool closeRecordOutput(RecordOutput& output) {
    if (!output.file) return !output.failed;
    bool written = std::fflush(output.file) == 0;
    // fclose stands first in the condition so that it runs even when the flush failed. Buffered
    // records may meet their write error only here.
    written = std::fclose(output.file) == 0 && written;
    output.file = nullptr;
    if (!written && !output.failed) std::fprintf(stderr, "cannot write to %s\n", output.path.c_str());
    output.failed = output.failed || !written;
    return !output.failed;
}

// Compressed files a game archive comes in, by the bytes they begin with, and how to unpack one
// into the import's standard input.
struct Compression {
    const char* signature;
    // Kept apart from the string because the xz signature ends in a zero byte: strlen would give 5
    // where 6 bytes must match.
    size_t length;
    const char* name;
    const char* unpack;
};
// The xz string is split after \xfd because a hex escape takes in every hex digit that follows,
// and the 7 would become part of it.
constexpr Compression Compressions[] = {
    {"\x1f\x8b", 2, "gzip", "gzip -dc"},
    {"\x28\xb5\x2f\xfd", 4, "zstd", "zstd -dc"},
    {"\xfd" "7zXZ\x00", 6, "xz", "xz -dc"},
    {"BZh", 3, "bzip2", "bzip2 -dc"},
    {"PK\x03\x04", 4, "zip", "unzip -p"},
    {"7z\xbc\xaf\x27\x1c", 6, "7-Zip", "7z x -so"},
};

// Null when no signature matches. The result points into the constant table, so it stays valid and
// nobody frees it.
const Compression* compressionOf(PgnReader& reader) {
    for (const Compression& compression : Compressions)
        if (pgnInputStartsWith(reader, compression.signature, compression.length)) return &compression;
    return nullptr;
}

// Imports the games of one open file; false when a write fails.
bool importFile(std::FILE* in, const char* name, RecordOutput& output, ImportCounts& counts, FileCounts& files) {
    PgnReader reader;
    PgnGame game;
    std::vector<TrainingRecord> records;
    openPgnReader(reader, in);
    // An unreadable input is counted here too, so "files 3 (unreadable 1)" means one of the three,
    // not a fourth.
    files.read++;
    if (const Compression* compression = compressionOf(reader)) {
        if (std::strcmp(name, "-") == 0)
            std::fprintf(stderr, "the standard input is %s-compressed, not PGN: unpack it first (%s)\n",
                         compression->name, compression->unpack);
        else
            std::fprintf(stderr, "%s is %s-compressed, not PGN: unpack it into the import, as in %s %s | "
                         "morvane-datagen import - --out %s\n",
                         name, compression->name, compression->unpack, name, output.folder.c_str());
        files.unreadable++;
        // True although nothing was imported: false is kept for failed writes, which would stop
        // the remaining files.
        return true;
    }
    bool written = true;
    while (written && readPgnGame(reader, game)) {
        // The vector is reused from game to game, and each game's records are handed to the output
        // before the next game is read.
        records.clear();
        importGame(game, records, counts);
        written = appendRecords(output, records);
    }
    // The loop ends the same way at the end of the input and at a read error; this flag tells them
    // apart. Games read before the error stay imported.
    if (reader.readFailed) {
        std::fprintf(stderr, "cannot read %s to its end: the rest of it is left out\n", name);
        files.unreadable++;
    }
    return written;
}

// Imports one named file ("-": standard input); false when a write fails.
bool importPath(const std::string& path, RecordOutput& output, ImportCounts& counts, FileCounts& files) {
    std::error_code error;
    // Tested before opening because on Linux fopen can open a folder for reading, and only the
    // reads then fail.
    if (path != "-" && std::filesystem::is_directory(path, error)) {
        std::fprintf(stderr, "%s is a folder, not a PGN file: name its files, as in %s/*.pgn\n", path.c_str(),
                     path.c_str());
        files.read++;
        files.unreadable++;
        return true;
    }
    bool standardInput = path == "-";
    std::FILE* in = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        files.read++;
        files.unreadable++;
        return true;
    }
    bool written = importFile(in, path.c_str(), output, counts, files);
    // Standard input was not opened here, so it is left open.
    if (!standardInput) std::fclose(in);
    return written;
}

void printSummary(const ImportCounts& counts, const FileCounts& files, const RecordOutput& output) {
    // Each move falls in one group: book, unscored, or a scored one under its PositionSkip value.
    // With 16 book, 4 unscored and 60 scored moves the total is 80.
    uint64_t games = 0, moves = counts.bookMoves + counts.unscoredMoves;
    for (uint64_t n : counts.games) games += n;
    for (uint64_t n : counts.positions) moves += n;
    std::printf("import: files %d (unreadable %d), games %llu:", files.read, files.unreadable,
                static_cast<unsigned long long>(games));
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
    // Tested first because positions are counted as kept before they are written, so after a
    // failed write the kept count may be more than the file received.
    if (output.failed)
        std::printf("import: the records could not all be written to %s\n", output.path.c_str());
    else if (positions(PositionSkip::KEPT) == 0)
        std::printf("import: no position kept, nothing written to %s\n", output.path.c_str());
    else
        std::printf("import: %llu positions appended to %s\n", positions(PositionSkip::KEPT), output.path.c_str());
    std::fflush(stdout);
}

}  // namespace

std::string importFilePath(const std::string& outFolder) { return outFolder + "/imported.bin"; }

int importPgnFiles(const std::vector<std::string>& paths, const std::string& outFolder) {
    RecordOutput output;
    output.folder = outFolder;
    output.path = importFilePath(outFolder);
    ImportCounts counts;
    FileCounts files;
    bool written = true;
    for (const std::string& path : paths) {
        written = importPath(path, output, counts, files);
        if (!written) break;
    }
    // The close comes first in the condition so that it also runs after a failed write, and its
    // own failure changes the result.
    written = closeRecordOutput(output) && written;
    printSummary(counts, files, output);
    // Games or positions that were skipped do not affect the status; an unreadable input does,
    // even though the records of the other files were written.
    return written && files.unreadable == 0 ? 0 : 1;
}
