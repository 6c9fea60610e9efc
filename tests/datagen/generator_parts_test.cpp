// The data generator's parts: Chess960 back ranks, the worker split and the record's
// round trip through its packed form.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "datagen/generator.h"
#include "datagen/opening.h"
#include "datagen/record_dump.h"
#include "datagen/self_play.h"
#include "moves/movegen.h"
#include "training/training_record.h"

namespace {

Board boardOf(const char* fen, int chess960 = 0) {
    Board board;
    EXPECT_TRUE(boardFromFEN(board, fen, chess960)) << fen;
    return board;
}

TEST(DatagenOpenings, BackRanksAreTheNineHundredSixtyAndTheyAllComeUp) {
    XorShiftRandom random = gameRandom(5, 0, 0);
    std::set<std::string> seen;
    for (int i = 0; i < 20000; i++) {
        char rank[8];
        randomBackRank(random, rank);
        std::string text(rank, 8);
        int bishops[2] = {0, 0}, rooksBeforeKing = 0, kingFile = -1;
        for (int file = 0; file < 8; file++) {
            if (text[file] == 'B') bishops[file % 2]++;
            if (text[file] == 'K') kingFile = file;
            if (text[file] == 'R' && kingFile < 0) rooksBeforeKing++;
        }
        ASSERT_EQ(bishops[0], 1) << text;
        ASSERT_EQ(bishops[1], 1) << text;
        ASSERT_EQ(rooksBeforeKing, 1) << text;
        std::string sorted = text;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, "BBKNNQRR") << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 960u);
}

TEST(DatagenOpenings, ABackRankStartIsAChess960PositionWithBothRooksToCastleWith) {
    const char rank[8] = {'R', 'K', 'R', 'B', 'B', 'Q', 'N', 'N'};
    char fen[100];
    backRankFEN(rank, fen);
    EXPECT_STREQ(fen, "rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/RKRBBQNN w CAca - 0 1");
    Board board = boardOf(fen, 1);
    EXPECT_EQ(board.castlingRooks, (1ull << 0) | (1ull << 2) | (1ull << 56) | (1ull << 58));
    EXPECT_EQ(board.isChess960, 1);
}

TEST(DatagenOpenings, RandomOpeningsFollowTheirSeedAndDifferBetweenGames) {
    std::set<uint64_t> keys;
    for (uint64_t game = 0; game < 50; game++) {
        Board first, second;
        XorShiftRandom a = gameRandom(9, 1, game), b = gameRandom(9, 1, game);
        bool played = playRandomOpening(first, a, 8, game % 2 == 1);
        ASSERT_EQ(played, playRandomOpening(second, b, 8, game % 2 == 1));
        if (!played) continue;
        EXPECT_EQ(first.key, second.key);
        EXPECT_EQ(first.fullMoveNumber, 5);
        keys.insert(first.key);
    }
    EXPECT_GT(keys.size(), 40u);
}

TEST(DatagenWorkers, SharesOfATargetAddUpAndDifferByOneAtMost) {
    for (uint64_t total : {1ull, 7ull, 100ull, 1000003ull})
        for (int workers : {1, 2, 3, 14}) {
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
        packTrainingRecord(back, record.score, record.result, again);
        EXPECT_EQ(std::memcmp(&record, &again, sizeof record), 0) << c.fen;
    }
}

TEST(DatagenRecords, DamagedRecordsAreRefused) {
    Board start = boardOf(START_FEN);
    TrainingRecord good;
    packTrainingRecord(start, 0, 1, good);
    TrainingRecord tooManySquares = good, noWhiteKing = good, unknownPiece = good;
    tooManySquares.occupancy = ~0ull;
    noWhiteKing.pieces[2] = static_cast<uint8_t>((noWhiteKing.pieces[2] & 0xF0) | QUEEN);  // e1 holds a queen
    unknownPiece.pieces[0] = 0x77;
    Board board;
    EXPECT_TRUE(unpackTrainingRecord(good, board));
    for (const TrainingRecord& damaged : {tooManySquares, noWhiteKing, unknownPiece})
        EXPECT_FALSE(unpackTrainingRecord(damaged, board));
}

}  // namespace
