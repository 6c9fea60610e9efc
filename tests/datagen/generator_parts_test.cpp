// The data generator's parts: the worker split and the record's round trip through its packed
// form.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "datagen/generator.h"
#include "datagen/record_dump.h"
#include "datagen/self_play.h"
#include "moves/movegen.h"
#include "training/training_record.h"

namespace {

// Checks two parts of the data generator without starting the program: how a target is divided
// among workers, and how a position survives packing. A board built by boardOf goes through
// packTrainingRecord, comes out as text by recordToText and as a board by unpackTrainingRecord,
// and is packed again to compare bytes. Damaged copies of a good record must make the unpacking
// return false.
Board boardOf(const char* fen, int chess960 = 0) {
    Board board;
    EXPECT_TRUE(boardFromFEN(board, fen, chess960)) << fen;
    return board;
}

TEST(DatagenWorkers, SharesOfATargetAddUpAndDifferByOneAtMost) {
    for (uint64_t total : {1ull, 7ull, 100ull, 1000003ull})
        for (int workers : {1, 2, 3, 14}) {
            // The least share starts at the largest value so that the first worker replaces it.
            // With 7 over 3 workers the shares are two of 2 and one of 3; with 1 over 14, thirteen
            // workers get 0.
            uint64_t sum = 0, least = ~0ull, most = 0;
            for (int w = 0; w < workers; w++) {
                uint64_t share = workerShare(total, w, workers);
                sum += share;
                least = std::min(least, share);
                most = std::max(most, share);
            }
            EXPECT_EQ(sum, total);
            EXPECT_LE(most - least, 1u);
        }
}

TEST(DatagenRecords, PositionsRoundTripThroughTheRecordAndItsText) {
    struct Case {
        const char* fen;
        int chess960;
        int whiteScore;
        int result;
        const char* text;
    };
    // The result counts half points for White, so 2, 1 and 0 print as 1, 0.5 and 0. Scores are
    // limited in the record's text: 9999 comes out as 2499 and -9999 as -2499.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 35, 2,
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1;35;1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 17 1", 0, -120, 1, "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 17 1;-120;0.5"},
        {"rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/RKRBBQNN w CAca - 0 1", 1, 0, 0,
         "rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/RKRBBQNN w CAca - 0 1;0;0"},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 b Gb - 3 1", 1, 9999, 2, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 b Gb - 3 1;2499;1"},
        {"8/8/8/8/8/8/8/K6k w - - 99 1", 0, -9999, 0, "8/8/8/8/8/8/8/K6k w - - 99 1;-2499;0"},
    };
    for (const Case& c : cases) {
        Board board = boardOf(c.fen, c.chess960);
        TrainingRecord record, again;
        packTrainingRecord(board, c.whiteScore, c.result, record);
        char line[160];
        recordToText(record, line);
        EXPECT_STREQ(line, c.text);
        Board back;
        ASSERT_TRUE(unpackTrainingRecord(record, back)) << c.fen;
        char fen[128];
        boardToFEN(back, fen);
        EXPECT_STREQ(fen, c.fen);
        // Packs the score as the record holds it, so a value that was already limited must pass
        // through a second time unchanged.
        packTrainingRecord(back, record.score, record.result, again);
        EXPECT_EQ(std::memcmp(&record, &again, sizeof record), 0) << c.fen;
    }
}

TEST(DatagenRecords, DamagedRecordsAreRefused) {
    Board start = boardOf(START_FEN);
    TrainingRecord good;
    packTrainingRecord(start, 0, 1, good);
    TrainingRecord tooManySquares = good, noWhiteKing = good, unknownPiece = good;
    // Marks 64 occupied squares, more than the 32 pieces a game can have.
    tooManySquares.occupancy = ~0ull;
    // Pieces are stored two to a byte in square order, the first in the low half. The king on e1
    // is the fifth piece, index 4, hence the low half of byte 2; the mask keeps f1 in the high
    // half.
    noWhiteKing.pieces[2] = static_cast<uint8_t>((noWhiteKing.pieces[2] & 0xF0) | QUEEN);  // e1 holds a queen
    unknownPiece.pieces[0] = 0x77;
    Board board;
    EXPECT_TRUE(unpackTrainingRecord(good, board));
    for (const TrainingRecord& damaged : {tooManySquares, noWhiteKing, unknownPiece})
        EXPECT_FALSE(unpackTrainingRecord(damaged, board));
}

}  // namespace
