// One self-play game in-process: the first move comes from the search that kept the opening, and
// a mate the search proves ends the game for the mating side.
#include <gtest/gtest.h>

#include <cstring>

#include "datagen/self_play.h"
#include "moves/movegen.h"
#include "search/driver.h"
#include "search/pool.h"
#include "search/tt.h"
#include "training/training_record.h"

namespace {

Board boardOf(const char* fen) {
    Board board;
    EXPECT_TRUE(boardFromFEN(board, fen, 0)) << fen;
    return board;
}

struct SelfPlayGames : testing::Test {
    SearchThread* pool = nullptr;
    SelfPlaySettings settings;
    SelfPlayGame game;

    static void SetUpTestSuite() { ASSERT_TRUE(initTT(16)); }
    void SetUp() override {
        pool = createThreadPool(1);
        ASSERT_NE(pool, nullptr);
        settings.softNodes = 1000;
    }
    void TearDown() override {
        freeThreadPool(pool);
        beginSearchSignals(0);
    }
    // The search a kept opening comes with, as the generator makes it.
    OpeningSearch judge(const Board& board) {
        OpeningSearch search;
        search.value = freshSearchScore(pool, moveSearchLimits(settings), settings.search, board, &search.best);
        return search;
    }
};

TEST_F(SelfPlayGames, TheFirstMoveAndScoreAreTheOpeningSearchs) {
    Board start = boardOf(START_FEN);
    OpeningSearch opening = judge(start);
    // Another quiet move and score than the search's: the game plays what it is handed.
    const int b1 = square(0, 1), c3 = square(2, 2);
    opening.best = makeMove(b1, c3);
    opening.value = 37;
    playSelfPlayGame(pool, settings, start, opening, game);
    ASSERT_FALSE(game.records.empty());
    TrainingRecord first;
    packTrainingRecord(start, 37, game.whiteResult, first);
    EXPECT_EQ(std::memcmp(&game.records[0], &first, sizeof first), 0);
    Board second;
    ASSERT_TRUE(unpackTrainingRecord(game.records[1], second));
    EXPECT_EQ(second.pieceAt[c3], makePiece(KNIGHT, WHITE));
    EXPECT_GT(game.searches, 1u);
    EXPECT_LE(game.plies, GAME_PLY_CAP);
}

TEST_F(SelfPlayGames, AMateTheSearchProvesEndsTheGameForTheMatingSide) {
    struct Case {
        const char* fen;
        int whiteResult;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 30", 2},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 30", 0},
        // Mated in one whatever it plays.
        {"7k/8/5K2/6Q1/8/8/8/8 b - - 0 30", 2},
    };
    for (const Case& c : cases) {
        Board start = boardOf(c.fen);
        playSelfPlayGame(pool, settings, start, judge(start), game);
        EXPECT_EQ(game.ending, GameEnding::WIN_SCORE) << c.fen;
        EXPECT_EQ(game.whiteResult, c.whiteResult) << c.fen;
        EXPECT_EQ(game.plies, 2 * (start.fullMoveNumber - 1) + start.sideToMove) << c.fen;
        EXPECT_TRUE(game.records.empty()) << c.fen;
    }
}

}  // namespace
