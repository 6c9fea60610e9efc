// End-to-end runs of the data generator program: tiny runs of two workers, the records they
// write, their reproducibility, the dump, interrupted runs and truncated files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datagen/generator_process.h"
#include "training/training_record.h"

namespace {

#if defined(MORVANE_SANITIZED)
// Instrumented code runs more slowly, so a sanitized build searches fewer nodes, plays fewer games
// and gets a longer limit. The nodes and games are strings because they go straight into argument
// lists.
const std::string TINY_NODES = "300";
const std::string TINY_GAMES = "3";
constexpr int RUN_TIMEOUT_MS = 300000;
#else
const std::string TINY_NODES = "1000";
const std::string TINY_GAMES = "6";
constexpr int RUN_TIMEOUT_MS = 120000;
#endif

// Reads in chunks of up to 256 until a read yields nothing. A file that cannot be opened gives an
// empty vector, just as an empty file does, so callers check the size before they rely on the
// contents.
std::vector<TrainingRecord> readRecords(const std::string& path) {
    std::vector<TrainingRecord> records;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return records;
    TrainingRecord chunk[256];
    for (size_t count; (count = readTrainingRecords(file, chunk, 256)) > 0;) records.insert(records.end(), chunk, chunk + count);
    std::fclose(file);
    return records;
}

// Everything but the folder is fixed, so two calls differ only in where the files go; the
// reproducibility test depends on that. The seed 42 also appears in the file names that workerFile
// builds, and the two must change together.
std::vector<std::string> tinyRun(const std::string& folder) {
    return {"--workers", "2", "--games", TINY_GAMES, "--nodes", TINY_NODES, "--seed", "42", "--chess960", "0.5",
            "--out", folder, "--progress", "0"};
}

// The name is made of the seed and the worker's index counted from 0, so the tiny run leaves
// worker-42-0.bin and worker-42-1.bin. Tests that use another seed spell out their own names.
std::string workerFile(const std::string& folder, int worker) {
    return folder + "/worker-42-" + std::to_string(worker) + ".bin";
}

// One tiny run, made once for the whole suite.
class DatagenRun : public testing::Test {
protected:
    // A failed run is not reported here, so each test of the suite first asserts the exit status.
    // The tests share this folder: they may add files such as cut.bin or damaged.bin, but the two
    // worker files must stay as the run wrote them, whatever order the tests run in.
    static void SetUpTestSuite() {
        folder_ = new std::string(freshFolder("datagen-run"));
        run_ = new GeneratorRun(runGenerator(tinyRun(*folder_), RUN_TIMEOUT_MS));
    }
    static void TearDownTestSuite() {
        // The folder goes first, since its path is read through the string deleted on the next
        // line.
        std::filesystem::remove_all(*folder_);
        delete folder_;
        delete run_;
    }
    // GoogleTest makes a new fixture object for each test, so what the whole suite shares has to
    // be static. Pointers let the run start in SetUpTestSuite instead of during static
    // initialisation.
    static std::string* folder_;
    static GeneratorRun* run_;
};

std::string* DatagenRun::folder_ = nullptr;
GeneratorRun* DatagenRun::run_ = nullptr;

TEST_F(DatagenRun, EndsWellWithASummaryOfItsGames) {
    ASSERT_EQ(run_->exitStatus, 0) << run_->output;
    // The count is that of the whole run and not of one worker: with --games 6 and two workers the
    // summary still says 6.
    EXPECT_NE(run_->output.find("summary: games " + TINY_GAMES + " positions"), std::string::npos) << run_->output;
    EXPECT_NE(run_->output.find("mean game length"), std::string::npos) << run_->output;
    // tinyRun passes neither --nnue nor --net, and the summary then names the hand-written
    // evaluation.
    EXPECT_NE(run_->output.find("evaluation hand-written,"), std::string::npos) << run_->output;
}

TEST_F(DatagenRun, EveryRecordIsASoundPositionWithAScoreAndAResult) {
    ASSERT_EQ(run_->exitStatus, 0) << run_->output;
    int chess960Positions = 0;
    for (int worker = 0; worker < 2; worker++) {
        std::string path = workerFile(*folder_, worker);
        // A remainder would mean that a worker ended in the middle of a record.
        EXPECT_EQ(std::filesystem::file_size(path) % sizeof(TrainingRecord), 0u);
        std::vector<TrainingRecord> records = readRecords(path);
        // The checks below sit in a loop over the records, so a nearly empty file would pass them
        // without proving much.
        ASSERT_GT(records.size(), 10u) << path;
        for (const TrainingRecord& record : records) {
            char text[128], again[128];
            // The position is written out twice, once straight from the record and once from the
            // board unpacked from it. Equal texts show that both ways of reading a record agree.
            trainingRecordToFEN(record, text);
            Board board;
            ASSERT_TRUE(unpackTrainingRecord(record, board)) << text;
            boardToFEN(board, again);
            EXPECT_STREQ(again, text);
            // The bound is strict: a score equal to the limit, of either sign, fails.
            EXPECT_LT(std::abs(record.score), RECORD_SCORE_LIMIT) << text;
            // The result is held as 0, 1 or 2, counted in half points for White; the dump shows
            // these as 0, 0.5 and 1.
            EXPECT_LE(record.result, 2) << text;
            // No recorded position may have its side to move in check.
            EXPECT_EQ(board.checkers, 0u) << text;
            chess960Positions += board.isChess960;
        }
    }
    // The tiny run asks for --chess960 0.5, so both files together must hold at least one such
    // position. The count is kept over both workers because one of them alone need not have any.
    EXPECT_GT(chess960Positions, 0);
}

TEST_F(DatagenRun, TheSameSeedAndWorkerCountGiveTheSameFiles) {
    ASSERT_EQ(run_->exitStatus, 0) << run_->output;
    std::string again = freshFolder("datagen-again");
    // Only the folder differs from the suite's run. Comparing whole files also covers the order of
    // the records, which a comparison of counts or sets would miss.
    GeneratorRun second = runGenerator(tinyRun(again), RUN_TIMEOUT_MS);
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    for (int worker = 0; worker < 2; worker++) {
        std::string first = fileBytes(workerFile(*folder_, worker));
        // Two empty files would compare equal, so emptiness is ruled out first.
        EXPECT_FALSE(first.empty());
        // Comparing inside EXPECT_TRUE keeps the raw bytes of both files out of the failure
        // message.
        EXPECT_TRUE(first == fileBytes(workerFile(again, worker))) << "worker " << worker;
    }
    std::filesystem::remove_all(again);
}

TEST_F(DatagenRun, ATruncatedFileReadsBackItsWholeRecords) {
    ASSERT_EQ(run_->exitStatus, 0) << run_->output;
    std::string whole = fileBytes(workerFile(*folder_, 0));
    // With at least three records, two or more are left after the cut, so the comparison below has
    // something to compare.
    ASSERT_GE(whole.size(), 3 * sizeof(TrainingRecord));
    std::string cut = *folder_ + "/cut.bin";
    // None of these losses is longer than a record, so each costs exactly the last one. A file of
    // 10 records that loses 13 bytes must read back as 9, with the remains of the tenth ignored.
    for (size_t lost : {1ul, 13ul, 31ul}) {
        {
            // The inner block closes the stream, and so flushes it, before the file is read back.
            // Each round starts again from the whole bytes and replaces the previous cut.
            std::ofstream out(cut, std::ios::binary | std::ios::trunc);
            out.write(whole.data(), static_cast<std::streamsize>(whole.size() - lost));
        }
        std::vector<TrainingRecord> records = readRecords(cut);
        ASSERT_EQ(records.size(), whole.size() / sizeof(TrainingRecord) - 1) << lost;
        EXPECT_EQ(std::memcmp(records.data(), whole.data(), records.size() * sizeof(TrainingRecord)), 0);
    }
    // The file still has the cut of the last round, 31 bytes short. A partial record at the end
    // does not make the dump fail.
    GeneratorRun dump = runGenerator({"dump", cut}, RUN_TIMEOUT_MS);
    ASSERT_EQ(dump.exitStatus, 0) << dump.output;
    size_t lines = 0;
    std::istringstream text(dump.output);
    for (std::string line; std::getline(text, line); lines++) {
        // FEN;score;result
        size_t first = line.find(';'), second = line.rfind(';');
        // A line without a semicolon gives npos twice and a line with just one gives the same
        // place twice, so this single check demands at least two separators.
        ASSERT_NE(first, second) << line;
        std::string result = line.substr(second + 1);
        EXPECT_TRUE(result == "1" || result == "0.5" || result == "0") << line;
    }
    // The dump prints one line for each whole record and nothing besides, not even for the partial
    // one.
    EXPECT_EQ(lines, whole.size() / sizeof(TrainingRecord) - 1);
}

TEST_F(DatagenRun, StatsCountEveryRecordAndTellDamagedOnes) {
    ASSERT_EQ(run_->exitStatus, 0) << run_->output;
    size_t records = readRecords(workerFile(*folder_, 0)).size() + readRecords(workerFile(*folder_, 1)).size();
    GeneratorRun stats = runGenerator({"stats", workerFile(*folder_, 0), workerFile(*folder_, 1)}, RUN_TIMEOUT_MS);
    EXPECT_EQ(stats.exitStatus, 0) << stats.output;
    // The expected count comes from reading the files directly, so the command is checked against
    // a separate reading of the same bytes.
    EXPECT_NE(stats.output.find("files 2 records " + std::to_string(records) + " unreadable 0 partial bytes 0"),
              std::string::npos)
        << stats.output;

    std::string damaged = *folder_ + "/damaged.bin";
    // Two records are taken: the first is damaged below and the second stays intact, which shows
    // that counting goes on after a bad record.
    std::string bytes = fileBytes(workerFile(*folder_, 0)).substr(0, 2 * sizeof(TrainingRecord));
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = bytes[4] = bytes[5] = bytes[6] = bytes[7] = '\xff';  // 64 squares
    // These four bytes are too few for a record and must be reported as partial bytes.
    bytes += "tail";
    {
        std::ofstream out(damaged, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    GeneratorRun bad = runGenerator({"stats", damaged}, RUN_TIMEOUT_MS);
    EXPECT_EQ(bad.exitStatus, 1) << bad.output;
    // A record that cannot be unpacked still counts among the records: two in all, one of them
    // unreadable, with four bytes left over.
    EXPECT_NE(bad.output.find("files 1 records 2 unreadable 1 partial bytes 4"), std::string::npos) << bad.output;
}

TEST_F(DatagenRun, StatsOfAFolderCountItsRecordFiles) {
    ASSERT_EQ(run_->exitStatus, 0) << run_->output;
    // A generation's folder: its workers' files, beside a log and a folder that are not records.
    std::string folder = freshFolder("datagen-stats-folder");
    for (int worker = 0; worker < 2; worker++)
        std::filesystem::copy_file(workerFile(*folder_, worker), workerFile(folder, worker));
    // The temporary stream is closed at the end of this statement, so the log is complete before
    // the command runs.
    std::ofstream(folder + "/run.log") << "not records\n";
    // This name has the ending of a record file but belongs to a folder, so choosing by name alone
    // would count three files instead of two.
    std::filesystem::create_directory(folder + "/old.bin");
    size_t records = readRecords(workerFile(*folder_, 0)).size() + readRecords(workerFile(*folder_, 1)).size();
    GeneratorRun stats = runGenerator({"stats", folder}, RUN_TIMEOUT_MS);
    EXPECT_EQ(stats.exitStatus, 0) << stats.output;
    EXPECT_NE(stats.output.find("files 2 records " + std::to_string(records) + " unreadable 0 partial bytes 0"),
              std::string::npos)
        << stats.output;

    // A folder without record files is no error to stats: it reports zeros and ends with status 0.
    std::string empty = freshFolder("datagen-stats-empty");
    GeneratorRun none = runGenerator({"stats", empty}, RUN_TIMEOUT_MS);
    EXPECT_EQ(none.exitStatus, 0) << none.output;
    EXPECT_NE(none.output.find("files 0 records 0 unreadable 0 partial bytes 0"), std::string::npos) << none.output;
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(empty);
}

// A newline at the end of the text adds no empty last line, so the size of the result is the
// number of lines printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

TEST_F(DatagenRun, DumpOfAFolderPrintsItsRecordFilesInNameOrder) {
    ASSERT_EQ(run_->exitStatus, 0) << run_->output;
    std::string folder = freshFolder("datagen-dump-folder");
    for (int worker = 0; worker < 2; worker++)
        std::filesystem::copy_file(workerFile(*folder_, worker), workerFile(folder, worker));
    std::ofstream(folder + "/run.log") << "not records\n";
    std::filesystem::create_directory(folder + "/old.bin");

    // Naming the files one by one fixes their order, worker 0 before worker 1. This output is the
    // pattern that the dump of the folder has to match byte for byte.
    GeneratorRun files = runGenerator({"dump", workerFile(*folder_, 0), workerFile(*folder_, 1)}, RUN_TIMEOUT_MS);
    ASSERT_EQ(files.exitStatus, 0) << files.output;
    GeneratorRun whole = runGenerator({"dump", folder}, RUN_TIMEOUT_MS);
    ASSERT_EQ(whole.exitStatus, 0) << whole.output;
    size_t records = readRecords(workerFile(*folder_, 0)).size() + readRecords(workerFile(*folder_, 1)).size();
    EXPECT_EQ(lines(whole.output).size(), records);
    EXPECT_EQ(whole.output, files.output);

    // The limit counts in each file.
    GeneratorRun limited = runGenerator({"dump", folder, "--limit", "2"}, RUN_TIMEOUT_MS);
    ASSERT_EQ(limited.exitStatus, 0) << limited.output;
    std::vector<std::string> all = lines(files.output), first = lines(limited.output);
    size_t inFirstFile = readRecords(workerFile(*folder_, 0)).size();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], all[0]);
    EXPECT_EQ(first[2], all[inFirstFile]);

    std::string empty = freshFolder("datagen-dump-empty");
    GeneratorRun none = runGenerator({"dump", empty}, RUN_TIMEOUT_MS);
    EXPECT_EQ(none.exitStatus, 0) << none.output;
    // The message is the entire output, and the status is still 0.
    EXPECT_EQ(none.output, "no .bin record files in " + empty + "\n");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(empty);
}

TEST_F(DatagenRun, StatsCountRepeatedPositionsAndPieces) {
    ASSERT_EQ(run_->exitStatus, 0) << run_->output;
    // The first two records twice over, then the first once more: three repeats of five.
    std::string pair = fileBytes(workerFile(*folder_, 0)).substr(0, 2 * sizeof(TrainingRecord));
    // substr gives less than was asked for when the file is short, and the arithmetic of the
    // repeats needs two full records.
    ASSERT_EQ(pair.size(), 2 * sizeof(TrainingRecord));
    std::string repeated = *folder_ + "/repeated.bin";
    {
        std::ofstream out(repeated, std::ios::binary);
        // The order is A, B, A, B, A. The last three have been seen before, and 3 of 5 is 60.00%.
        // This needs A and B to be different positions.
        std::string bytes = pair + pair + pair.substr(0, sizeof(TrainingRecord));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    GeneratorRun stats = runGenerator({"stats", repeated}, RUN_TIMEOUT_MS);
    EXPECT_EQ(stats.exitStatus, 0) << stats.output;
    EXPECT_NE(stats.output.find("repeated positions 3 (60.00%)"), std::string::npos) << stats.output;
    std::vector<TrainingRecord> records = readRecords(repeated);
    // Each occupied square is one set bit, so the number of bits is the number of pieces.
    int first = __builtin_popcountll(records[0].occupancy), second = __builtin_popcountll(records[1].occupancy);
    // A stands three times among the five records. If A has 32 pieces and B has 31, the line holds
    // 32:60.0%; if both have 32, it holds 32:100.0%.
    std::string pieces = first == second ? std::to_string(first) + ":100.0%" : std::to_string(first) + ":60.0%";
    EXPECT_NE(stats.output.find(pieces), std::string::npos) << stats.output;
    EXPECT_NE(stats.output.find("|score| by bin: <25 "), std::string::npos) << stats.output;
}

TEST(DatagenTargets, APositionTargetIsMetByEveryWorkersShare) {
    std::string folder = freshFolder("datagen-positions");
    // An odd target cannot be split evenly between two workers, so the test also covers the uneven
    // share.
    GeneratorRun run = runGenerator({"--workers", "2", "--positions", "41", "--nodes", TINY_NODES, "--seed", "8",
                                     "--out", folder, "--progress", "0"},
                                    RUN_TIMEOUT_MS);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // Worker 0 owes 21 positions, worker 1 owes 20; each stops after the game that reaches them.
    EXPECT_GE(readRecords(folder + "/worker-8-0.bin").size(), 21u);
    // Only a lower bound can be checked, because games are written whole and the last one may pass
    // the share.
    EXPECT_GE(readRecords(folder + "/worker-8-1.bin").size(), 20u);
    std::filesystem::remove_all(folder);
}

TEST(DatagenInterrupt, AnInterruptedRunSavesWholeGamesAndEndsWell) {
    std::string folder = freshFolder("datagen-interrupt");
    // The target of 100000 games is far beyond what this run gets to play, so the status 0 and the
    // summary checked below belong to a run that was stopped early.
    GeneratorRun run = runGenerator({"--workers", "2", "--games", "100000", "--nodes", TINY_NODES, "--seed", "5",
                                     "--out", folder, "--progress", "0"},
                                    RUN_TIMEOUT_MS, 1500);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("summary: games"), std::string::npos) << run.output;
    for (int worker = 0; worker < 2; worker++) {
        std::string path = folder + "/worker-5-" + std::to_string(worker) + ".bin";
        ASSERT_TRUE(std::filesystem::exists(path));
        // An empty file passes too: a worker may be stopped before its first game is finished.
        EXPECT_EQ(std::filesystem::file_size(path) % sizeof(TrainingRecord), 0u);
    }
    std::filesystem::remove_all(folder);
}

TEST(DatagenInterrupt, AppendingAfterAPartialRecordDropsItFirst) {
    std::string folder = freshFolder("datagen-partial");
    // The run below uses seed 6 and one worker, so this is the very file it will open, and it
    // finds earlier data there.
    std::string path = folder + "/worker-6-0.bin";
    // One whole record's worth of bytes stands for earlier work. It is only compared as bytes and
    // never unpacked.
    std::string kept(sizeof(TrainingRecord), '\0');
    {
        std::ofstream out(path, std::ios::binary);
        out.write(kept.data(), static_cast<std::streamsize>(kept.size()));
        out.write("partial", 7);
    }
    GeneratorRun run = runGenerator({"--workers", "1", "--games", "1", "--nodes", TINY_NODES, "--seed", "6", "--out",
                                     folder, "--progress", "0"},
                                    RUN_TIMEOUT_MS);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("dropped a partial record (7 bytes)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("warning:"), std::string::npos) << run.output;
    std::string bytes = fileBytes(path);
    ASSERT_EQ(bytes.size() % sizeof(TrainingRecord), 0u);
    // More than one record means that the run added something to the one already there.
    ASSERT_GT(bytes.size(), sizeof(TrainingRecord));
    EXPECT_EQ(bytes.substr(0, kept.size()), kept);
    // What was appended is a game's records from its first byte on.
    TrainingRecord first;
    // Had the seven bytes stayed, everything appended would be shifted by seven and this slot
    // would mix them with the start of a record. Copying the bytes out avoids any question of
    // alignment.
    std::memcpy(&first, bytes.data() + sizeof(TrainingRecord), sizeof first);
    Board board;
    EXPECT_TRUE(unpackTrainingRecord(first, board));
    std::filesystem::remove_all(folder);
}

TEST(DatagenNet, GamesWithANetGiveSoundRecordsAndABadNetFileIsRefused) {
    std::string folder = freshFolder("datagen-net");
    GeneratorRun run = runGenerator({"--workers", "1", "--games", "1", "--nodes", TINY_NODES, "--seed", "4", "--nnue",
                                     "--out", folder, "--progress", "0"},
                                    RUN_TIMEOUT_MS);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("evaluation built-in net"), std::string::npos) << run.output;
    std::vector<TrainingRecord> records = readRecords(folder + "/worker-4-0.bin");
    // An empty list would let the loop below pass without checking a single record.
    EXPECT_FALSE(records.empty());
    for (const TrainingRecord& record : records) {
        Board board;
        EXPECT_TRUE(unpackTrainingRecord(record, board));
        EXPECT_LT(std::abs(record.score), RECORD_SCORE_LIMIT);
    }
    std::string notANet = folder + "/not-a-net.nnue";
    {
        std::ofstream out(notANet, std::ios::binary);
        out << "not a net";
    }
    GeneratorRun bad = runGenerator({"--games", "1", "--net", notANet, "--out", folder}, RUN_TIMEOUT_MS);
    // A net that cannot be loaded ends the program with status 1, whereas a malformed command line
    // gives 2 in the options test.
    EXPECT_EQ(bad.exitStatus, 1) << bad.output;
    EXPECT_NE(bad.output.find("cannot load the net"), std::string::npos) << bad.output;
    std::filesystem::remove_all(folder);
}

TEST(DatagenOptions, BadOptionsAreRefusedWithTheUsage) {
    // Each entry stands for one kind of mistake: a number out of range, text that is no number,
    // two targets at once, a share above 1, an unknown option, an option without its value, and a
    // dump without files.
    const std::vector<std::vector<std::string>> cases = {
        {"--workers", "0"}, {"--nodes", "x"}, {"--games", "3", "--positions", "3"}, {"--chess960", "1.5"},
        {"--frobnicate"},   {"--games"},      {"dump"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        GeneratorRun run = runGenerator(arguments, RUN_TIMEOUT_MS);
        EXPECT_EQ(run.exitStatus, 2) << arguments[0];
        EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
    }
    // This command line is well formed and only its file is absent, so the status is 1 and not 2.
    GeneratorRun missing = runGenerator({"dump", "/nonexistent/worker.bin"}, RUN_TIMEOUT_MS);
    EXPECT_EQ(missing.exitStatus, 1);
}

}  // namespace
