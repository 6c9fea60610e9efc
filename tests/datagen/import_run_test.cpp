// End-to-end runs of the import command on a PGN fixture written in the form match managers
// write: the summary's counts, every record's position, score and result against the games,
// appending, and refused command lines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/generator_process.h"
#include "datagen/record_dump.h"
#include "support/test_data.h"
#include "training/training_record.h"

namespace {

// An import replays games that are already played and searches nothing, so it gets a shorter limit
// than the generator's runs.
constexpr int RUN_TIMEOUT_MS = 60000;

// The fixture's kept positions in its order: the position before each scored, quiet move played
// out of check, the comment's score turned to White's side, and the game's result for White.
const char* const EXPECTED_RECORDS[] = {
    // Game 1, a draw: 3. Nc3 {+0.25} to 8. O-O-O {+0.40}; the four captures after it are not quiet.
    "rnbqkb1r/pppp1ppp/4pn2/8/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 1;25;0.5",
    "rnbqkb1r/pppp1ppp/4pn2/8/2PP4/2N5/PP2PPPP/R1BQKBNR b KQkq - 1 1;22;0.5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 1;31;0.5",
    "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 1 1;28;0.5",
    "r1bqkb1r/pppn1ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 2 1;30;0.5",
    "r1bqkb1r/pppn1ppp/4pn2/3p2B1/2PP4/2N1P3/PP3PPP/R2QKBNR b KQkq - 0 1;30;0.5",
    "r1bqk2r/pppnbppp/4pn2/3p2B1/2PP4/2N1P3/PP3PPP/R2QKBNR w KQkq - 1 1;33;0.5",
    "r1bqk2r/pppnbppp/4pn2/3p2B1/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQkq - 2 1;29;0.5",
    "r1bq1rk1/pppnbppp/4pn2/3p2B1/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 3 1;35;0.5",
    "r1bq1rk1/pppnbppp/4pn2/3p2B1/2PP4/2N1PN2/PPQ2PPP/R3KB1R b KQ - 4 1;31;0.5",
    "r1bq1rk1/pp1nbppp/4pn2/2pp2B1/2PP4/2N1PN2/PPQ2PPP/R3KB1R w KQ - 0 1;40;0.5",
    // Game 2, a draw: 61. Kb1 {+27.35}, held inside the record's limit.
    "1Q6/3k4/8/8/8/8/6p1/K7 w - - 1 1;2499;0.5",
    // Game 3, lost by White: 50... R1d2 {+5.20} and 51. a3 {-5.10}; the mate scores are left out.
    "3r4/8/8/5kp1/5p1P/7K/P7/3rn3 b - - 0 1;-520;0",
    "3r4/8/8/5kp1/5p1P/7K/P2r4/4n3 w - - 1 1;-510;0",
    // Game 4, Chess960, won by White: both castlings and the two moves after them.
    "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1;10;1",
    "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b gb - 1 1;5;1",
    "2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 w - - 2 1;15;1",
    "2kr2r1/pppppppp/8/8/3P4/8/PPP1PPPP/1R3RK1 b - - 0 1;20;1",
    // Game 6, a draw: 2. e5 {+0.89}, 2... d5 {-1.20} and 4. Nf3 {+0.80}.
    "rnbqkbnr/1ppppppp/p7/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1;89;0.5",
    "rnbqkbnr/1ppppppp/p7/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1;120;0.5",
    "rnbqkbnr/1p2pppp/p2p4/8/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1;80;0.5",
    // Game 16, lost by White after the damaged part.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1;-60;0",
    "rnbqkbnr/pppppppp/8/8/6P1/8/PPPPPP1P/RNBQKBNR b KQkq - 0 1;-70;0",
    "rnbqkbnr/pppp1ppp/8/4p3/6P1/8/PPPPPP1P/RNBQKBNR w KQkq - 0 1;-110;0",
};
// The count follows the table, so a record added there needs no change here. The summary and one
// test spell out 24, and those do have to be changed by hand.
constexpr size_t EXPECTED_COUNT = sizeof EXPECTED_RECORDS / sizeof EXPECTED_RECORDS[0];

// Every game and every move is counted under exactly one heading, so the figures must add up: 7 +
// 3 and seven kinds with one game each make 17 games, and 4 + 3 + 5 + 2 + 8 + 24 make 46 moves. A
// change to the fixture has to keep both sums.
const char* const EXPECTED_SUMMARY =
    "import: files 1 (unreadable 0), games 17: imported 7, damaged 3, unfinished 1, time forfeit 1, illegal move 1, "
    "disconnection 1, other variant 1, bad start position 1, moves that do not replay 1\n"
    "import: moves of imported games 46: book 4, without a score 3, mate score 5, in check 2, not quiet 8, kept 24\n";

// Cuts the file into records and gives each one as text in the form of the expected table. Bytes
// at the end that do not fill a record are passed over in silence, so a test that cares about them
// checks the file's size as well.
std::vector<std::string> recordLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string bytes = fileBytes(path);
    for (size_t at = 0; at + sizeof(TrainingRecord) <= bytes.size(); at += sizeof(TrainingRecord)) {
        TrainingRecord record;
        // The bytes are copied into a record because their place in the string promises no
        // alignment.
        std::memcpy(&record, bytes.data() + at, sizeof record);
        char line[160];
        recordToText(record, line);
        lines.push_back(line);
    }
    return lines;
}

TEST(DatagenImport, TheFixtureGivesItsPositionsWithTheGamesScoresAndResultsAndASummary) {
    std::string base = freshFolder("datagen-import");
    // None of the folders below base exists yet, so the import has to create the whole chain.
    std::string folder = base + "/made/by/the/import";
    GeneratorRun run = runGenerator({"import", testDataPath("import.pgn"), "--out", folder}, RUN_TIMEOUT_MS);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find(EXPECTED_SUMMARY), std::string::npos) << run.output;
    std::string path = folder + "/imported.bin";
    EXPECT_NE(run.output.find("import: 24 positions appended to " + path), std::string::npos) << run.output;
    // Ties the table to the 24 written into the summary and into the message above, so that
    // editing only one of them is noticed here.
    ASSERT_EQ(EXPECTED_COUNT, 24u);
    std::vector<std::string> lines = recordLines(path);
    // This has to be an ASSERT: the loop below indexes lines up to the expected count.
    ASSERT_EQ(lines.size(), EXPECTED_COUNT);
    for (size_t i = 0; i < EXPECTED_COUNT; i++) EXPECT_EQ(lines[i], EXPECTED_RECORDS[i]) << "record " << i;
    std::filesystem::remove_all(base);
}

TEST(DatagenImport, ImportsAppendAfterDroppingAPartialRecord) {
    std::string folder = freshFolder("datagen-import-twice");
    std::string path = folder + "/imported.bin";
    {
        // The output file starts with seven bytes that are no record, as if an earlier import had
        // been cut off.
        std::ofstream out(path, std::ios::binary);
        out.write("partial", 7);
    }
    GeneratorRun first = runGenerator({"import", testDataPath("import.pgn"), "--out", folder}, RUN_TIMEOUT_MS);
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    EXPECT_NE(first.output.find("dropped a partial record (7 bytes)"), std::string::npos) << first.output;
    // The second import finds only whole records and adds the same 24 again; nothing is left out
    // for being there already.
    GeneratorRun second = runGenerator({"import", testDataPath("import.pgn"), "--out", folder}, RUN_TIMEOUT_MS);
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    std::vector<std::string> lines = recordLines(path);
    // The exact size is what proves the seven bytes gone, since recordLines would not show a
    // remainder at the end.
    ASSERT_EQ(std::filesystem::file_size(path), 2 * EXPECTED_COUNT * sizeof(TrainingRecord));
    // The index wraps around the table: record 24 is the first one of the second import and must
    // equal entry 0.
    for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i], EXPECTED_RECORDS[i % EXPECTED_COUNT]) << i;
    std::filesystem::remove_all(folder);
}

TEST(DatagenImport, AFileThatCannotBeReadIsReportedAndTheOthersAreImported) {
    std::string folder = freshFolder("datagen-import-missing");
    // The missing file comes first, so the records checked below can exist only if the import goes
    // on after a failure.
    GeneratorRun run = runGenerator({"import", folder + "/missing.pgn", testDataPath("import.pgn"), "--out", folder},
                                    RUN_TIMEOUT_MS);
    // One unreadable file is enough for status 1, although the records of the other are written
    // all the same.
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("cannot read " + folder + "/missing.pgn"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("import: files 2 (unreadable 1), games 17:"), std::string::npos) << run.output;
    EXPECT_EQ(recordLines(folder + "/imported.bin").size(), EXPECTED_COUNT);
    std::filesystem::remove_all(folder);
}

TEST(DatagenImport, CommandLinesWithoutFilesOrAFolderAreRefusedSayingWhatIsMissing) {
    struct Case {
        std::vector<std::string> arguments;
        const char* missing;
    };
    // A command line that lacks both the file and the folder is told about the file first. An
    // empty folder name counts as no folder at all. The refusal comes from the arguments alone, so
    // games.pgn does not have to exist.
    const Case cases[] = {
        {{"import"}, "import: no PGN file given"},
        {{"import", "--out", "/tmp"}, "import: no PGN file given"},
        {{"import", "games.pgn"}, "import: no --out DIR: name the folder the records go to"},
        {{"import", "games.pgn", "--out"}, "import: --out needs the folder the records go to"},
        {{"import", "games.pgn", "--out", ""}, "import: --out needs the folder the records go to"},
    };
    for (const Case& c : cases) {
        GeneratorRun run = runGenerator(c.arguments, RUN_TIMEOUT_MS);
        EXPECT_EQ(run.exitStatus, 2) << c.missing;
        EXPECT_NE(run.output.find(c.missing), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
    }
}

// Replaces the whole file. The stream closes on return, so a program started afterwards sees all
// the bytes.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a user hands the import instead of PGN: each is named for what it is, read no further,
// and leaves no output behind.
TEST(DatagenImport, AFolderOrACompressedFileIsNamedForWhatItIsAndLeavesNoOutput) {
    std::string base = freshFolder("datagen-import-not-pgn");
    std::string pgn = fileBytes(testDataPath("import.pgn"));
    std::filesystem::create_directory(base + "/games");
    // The folder holds a perfectly readable game file, so an import that looked inside the folder
    // would find games and fail the checks below.
    writeBytes(base + "/games/one.pgn", pgn);
    struct Case {
        const char* name;
        std::string signature;
        const char* said;
    };
    // Signatures with a zero byte are given an explicit length, because a plain literal would end
    // at that byte. The xz one is split after its first byte, since the 7 that follows would
    // otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"games", "", "is a folder, not a PGN file: name its files, as in " },
        {"games.pgn.gz", std::string("\x1f\x8b\x08\x00", 4), "is gzip-compressed, not PGN: unpack it into the import, as in gzip -dc "},
        {"games.pgn.zst", "\x28\xb5\x2f\xfd", "is zstd-compressed"},
        {"games.pgn.xz", std::string("\xfd" "7zXZ\x00", 6), "is xz-compressed"},
        {"games.pgn.bz2", "BZh9", "is bzip2-compressed"},
        {"games.zip", "PK\x03\x04", "is zip-compressed"},
        {"games.7z", "7z\xbc\xaf\x27\x1c", "is 7-Zip-compressed"},
    };
    for (const Case& c : cases) {
        std::string path = base + "/" + c.name;
        // An empty signature marks the folder, which already exists and cannot be written as a
        // file. The others get real PGN text behind their signature, so the count of 0 games shows
        // that reading stopped at the signature.
        if (!c.signature.empty()) writeBytes(path, c.signature + pgn);
        std::string out = base + "/out";
        GeneratorRun run = runGenerator({"import", path, "--out", out}, RUN_TIMEOUT_MS);
        EXPECT_EQ(run.exitStatus, 1) << c.name << ": " << run.output;
        // The message starts with the path as it was given, followed by what the thing is.
        EXPECT_NE(run.output.find(path + " " + c.said), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("import: files 1 (unreadable 1), games 0:"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("import: no position kept, nothing written to " + out + "/imported.bin"),
                  std::string::npos)
            << run.output;
        // Not even the output folder may be created. The loop uses the same folder again, so
        // anything left by one case would also fail the next.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
    // Beside a readable file, the records of that file alone.
    GeneratorRun mixed = runGenerator({"import", base + "/games", base + "/games/one.pgn", "--out", base + "/out"},
                                      RUN_TIMEOUT_MS);
    // The folder among the arguments still costs the run its status 0, while the file beside it is
    // imported in full.
    EXPECT_EQ(mixed.exitStatus, 1) << mixed.output;
    EXPECT_EQ(recordLines(base + "/out/imported.bin").size(), EXPECTED_COUNT);
    std::filesystem::remove_all(base);
}

TEST(DatagenImport, GamesThatKeepNoPositionLeaveNoOutput) {
    std::string base = freshFolder("datagen-import-nothing");
    std::string path = base + "/unscored.pgn";
    // All seven moves are legal but none has a comment. The game therefore counts as imported
    // while each of its moves is left out for want of a score.
    writeBytes(path, "[Event \"no scores\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n");
    GeneratorRun run = runGenerator({"import", path, "--out", base + "/out"}, RUN_TIMEOUT_MS);
    // Keeping nothing is no failure: the file was readable, so the status is 0, unlike that of an
    // unreadable file.
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("games 1: imported 1,"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("import: no position kept, nothing written to " + base + "/out/imported.bin"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(base + "/out"));
    std::filesystem::remove_all(base);
}

// A game from a set-up position as a large online site exports it: standard chess from its FEN.
TEST(DatagenImport, AGameTaggedFromPositionIsStandardChessFromItsFen) {
    std::string base = freshFolder("datagen-import-from-position");
    std::string path = base + "/study.pgn";
    writeBytes(path,
               "[Event \"From a set-up position\"]\n[Result \"1/2-1/2\"]\n[Variant \"From Position\"]\n"
               "[FEN \"r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w KQkq - 0 20\"]\n[SetUp \"1\"]\n\n"
               "20. O-O {+0.15/12} O-O-O {-0.10/12} 21. Rfe1 {+0.20/12} 1/2-1/2\n");
    GeneratorRun run = runGenerator({"import", path, "--out", base}, RUN_TIMEOUT_MS);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("games 1: imported 1,"), std::string::npos) << run.output;
    // Each position is the one before its move, so three moves give three records. Black's -0.10
    // becomes 10 because scores are turned to White's side. The castling rights shrink from KQkq
    // to kq and then to none as each side castles, and the move number 20 of the FEN comes out as
    // 1.
    const std::vector<std::string> expected = {
        "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w KQkq - 0 1;15;0.5",
        "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R4RK1 b kq - 1 1;10;0.5",
        "2kr3r/pppq1ppp/8/8/8/8/PPPQ1PPP/R4RK1 w - - 2 1;20;0.5",
    };
    // Comparing the whole lists also checks that there is no fourth record.
    EXPECT_EQ(recordLines(base + "/imported.bin"), expected);
    std::filesystem::remove_all(base);
}

}  // namespace
