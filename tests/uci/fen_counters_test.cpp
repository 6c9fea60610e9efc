// The halfmove and fullmove counters of a FEN at their extremes: clamped when read, so that moves
// and searches count on from them without overflow, and the fifty-move rule still holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "loop_end_to_end.h"
#include "moves/makemove.h"
#include "search_info_line.h"
#include "support/game_text.h"

namespace {

const std::string LIMIT = std::to_string(FEN_COUNTER_LIMIT);

TEST(FENCounters, MovesCountOnFromTheClampedValues) {
    Board board;
    ASSERT_TRUE(boardFromFEN(board, "4k3/8/8/8/8/8/8/R3K3 b - - 2147483647 2147483647", 0));
    char before[128];
    boardToFEN(board, before);
    Move kingMove = legalMoveFromText(board, "e8d8");
    UndoRecord first, second, pass;
    applyMove(board, kingMove, first);
    Move rookMove = legalMoveFromText(board, "a1a2");
    applyMove(board, rookMove, second);
    makeNullMove(board, pass);
    EXPECT_EQ(board.fiftyMoveCount, FEN_COUNTER_LIMIT + 3);
    EXPECT_EQ(board.fullMoveNumber, FEN_COUNTER_LIMIT + 2);
    unmakeNullMove(board, pass);
    revertMove(board, rookMove, second);
    revertMove(board, kingMove, first);
    char after[128];
    boardToFEN(board, after);
    EXPECT_STREQ(after, before);
}

// Through the program (under the sanitizers an overflow ends it): the position, a search on it,
// and a fifty-move rule that still sees every move as a draw.
TEST(FENCounters, ExtremeCountersThroughTheProgram) {
    struct Case {
        const char* commands;
        std::string fen;
    } const cases[] = {
        {"position fen 4k3/8/8/8/8/8/8/R3K3 b - - 2147483647 2147483647 moves e8d8 a1a2\n",
         "3k4/8/8/8/8/8/R7/4K3 b - - " + std::to_string(FEN_COUNTER_LIMIT + 2) + " " +
             std::to_string(FEN_COUNTER_LIMIT + 1)},
        {"position fen 4k3/8/8/8/8/8/8/R3K3 b - - 0 2147483647 moves e8d8\n",
         "3k4/8/8/8/8/8/8/R3K3 w - - 1 " + std::to_string(FEN_COUNTER_LIMIT + 1)},
        {"position fen 4k3/8/8/8/8/8/8/R3K3 w - - 99999999999 99999999999\n", "4k3/8/8/8/8/8/8/R3K3 w - - " + LIMIT + " " + LIMIT},
    };
    for (const Case& c : cases) EXPECT_EQ(fenAfter(c.commands), c.fen) << c.commands;

    for (const char* fen : {"4k3/8/8/8/8/8/8/R3K3 w - - 2147483647 2147483647", "4k3/8/8/8/8/8/8/R3K3 b - - 2147483647 2147483647"}) {
        EngineProcess engine;
        ASSERT_TRUE(engine.send(std::string("position fen ") + fen));
        ASSERT_TRUE(engine.send("go depth 6"));
        std::vector<std::string> seen;
        std::string line;
        ASSERT_TRUE(engine.waitFor("bestmove", line, REPLY_TIMEOUT_MS, &seen)) << fen;
        InfoLine last, info;
        for (const std::string& text : seen)
            if (parseInfoLine(text, info)) last = info;
        EXPECT_EQ(last.depth, 6) << fen;
        // No mate within reach: every move ends in a fifty-move draw.
        EXPECT_FALSE(last.mate) << fen;
        EXPECT_EQ(last.score, 0) << fen;
        engine.send("quit");
        EXPECT_EQ(engine.waitExit(REPLY_TIMEOUT_MS), 0) << fen;
    }
}

}  // namespace
