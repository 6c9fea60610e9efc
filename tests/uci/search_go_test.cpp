// The go line: limits read for the side to move, the request handed to the go thread, and the
// bestmove line.
#include <gtest/gtest.h>

#include <string>

#include "uci/go_command.h"

namespace {

// Runs the go command's parts one after another without starting a search: the text is parsed into
// limits, a request is filled from the text, a position and the settings, and two moves are
// written as the answer line. The parsing and request tests walk tables of cases, and the failure
// messages name the input line or position. No engine process is needed.
struct GoCase {
    const char* line;
    int side;
    // The clock and increment are those of the side to move: with wtime 4000 btime 3000 winc 10
    // binc 20, Black gets 3000 and 20. A negative clock is kept, so wtime -50 gives -50. movesToGo
    // is -1 when the line gives none.
    double clock, increment, movesToGo, moveTime;
    // useTimeManager is 1 only while no depth, nodes, movetime or infinite limit has taken effect;
    // depth 0 movetime 0 therefore leaves it at 1.
    int infinite, hasMoveTime, useTimeManager, hasDepthLimit, depthLimit, ponder;
};

TEST(GoLine, LimitsForTheSideToMove) {
    const GoCase cases[] = {
        {"go", WHITE, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0},
        {"go wtime 4000 btime 3000 winc 10 binc 20", BLACK, 3000, 20, -1, 0, 0, 0, 1, 0, 0, 0},
        {"go wtime 4000 btime 3000 winc 10 binc 20", WHITE, 4000, 10, -1, 0, 0, 0, 1, 0, 0, 0},
        {"go wtime 60000 movestogo 40", WHITE, 60000, 0, 40, 0, 0, 0, 1, 0, 0, 0},
        {"go depth 6 movetime 1000", WHITE, 0, 0, -1, 1000, 0, 1, 0, 1, 6, 0},
        {"go infinite wtime 1000", WHITE, 1000, 0, -1, 0, 1, 0, 0, 0, 0, 0},
        {"go nodes 1000", WHITE, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0},
        {"go searchmoves e2e4 d2d4 depth 3", WHITE, 0, 0, -1, 0, 0, 0, 0, 1, 3, 0},
        {"go ponder wtime 500 btime 700", BLACK, 700, 0, -1, 0, 0, 0, 1, 0, 0, 1},
        {"go   depth   4  ", WHITE, 0, 0, -1, 0, 0, 0, 0, 1, 4, 0},
        {"go depth 4 depth 9", WHITE, 0, 0, -1, 0, 0, 0, 0, 1, 9, 0},
        {"go wtime", WHITE, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0},
        // A keyword where a number belongs: the number is missing, the keyword is read.
        {"go movestogo depth 5", WHITE, 0, 0, -1, 0, 0, 0, 0, 1, 5, 0},
        // A fixed limit that is not positive sets none.
        {"go movetime -20", WHITE, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0},
        {"go depth 0 movetime 0", WHITE, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0},
        {"go depth abc movetime 300", WHITE, 0, 0, -1, 300, 0, 1, 0, 0, 0, 0},
        {"go wtime -50 btime 10", WHITE, -50, 0, -1, 0, 0, 0, 1, 0, 0, 0},
        {"go Depth 5 INFINITE", WHITE, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0},
        {"gofoo", WHITE, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0},
    };
    for (const GoCase& c : cases) {
        SearchLimits limits{};
        // Starts at a value no case expects, so the parser must write 0 as well as 1.
        int ponder = -1;
        parseGoCommand(c.line, c.side, limits, ponder);
        EXPECT_EQ(limits.clockTime, c.clock) << c.line;
        EXPECT_EQ(limits.clockIncrement, c.increment) << c.line;
        EXPECT_EQ(limits.movesToGo, c.movesToGo) << c.line;
        EXPECT_EQ(limits.moveTime, c.moveTime) << c.line;
        EXPECT_EQ(limits.isInfinite, c.infinite) << c.line;
        EXPECT_EQ(limits.hasMoveTime, c.hasMoveTime) << c.line;
        EXPECT_EQ(limits.useTimeManager, c.useTimeManager) << c.line;
        EXPECT_EQ(limits.hasDepthLimit, c.hasDepthLimit) << c.line;
        EXPECT_EQ(limits.depthLimit, c.depthLimit) << c.line;
        EXPECT_EQ(ponder, c.ponder) << c.line;
    }
}

TEST(GoLine, LongLineIsReadWhole) {
    // The unknown word of 3000 letters stands between two limits, so a parser that cut the line
    // short would lose the movetime.
    std::string line = "go depth 7 " + std::string(3000, 'x') + " movetime 100";
    SearchLimits limits{};
    int ponder = 0;
    parseGoCommand(line.c_str(), WHITE, limits, ponder);
    EXPECT_EQ(limits.depthLimit, 7);
    EXPECT_EQ(limits.moveTime, 100);
}

struct RequestCase {
    const char* fen;
    int multiPV;
    // The smaller of multiPV and the number of legal moves: the king on a1 has three (a2, b1, b2),
    // so 5 becomes 3 and 2 stays; the stalemated king gives 0.
    int expected;
};

TEST(GoRequestRecord, CopiesThePositionAndLowersMultiPV) {
    const RequestCase cases[] = {
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 5, 3},
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 3, 3},
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 2, 2},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1, 0},
    };
    for (const RequestCase& c : cases) {
        Board position;
        ASSERT_TRUE(boardFromFEN(position, c.fen, 0));
        // Both records outlive a case, so each call must overwrite what the previous one left: a
        // multiPV limit still at 3 would fail the third case.
        static GoRequest request;
        static EngineSettings settings;
        settings.multiPV = c.multiPV;
        // Differs in each case (45, 43, 42, 41), which exposes a copy kept from the case before.
        settings.MoveOverhead = 40 + c.multiPV;
        prepareGoRequest(request, "go depth 3", position, settings, nullptr);
        EXPECT_EQ(request.limits.multiPV, c.expected) << c.fen;
        EXPECT_EQ(request.settings.MoveOverhead, settings.MoveOverhead) << "the request holds its own copy";
        EXPECT_EQ(request.limits.depthLimit, 3);
        EXPECT_EQ(request.board.key, position.key);
        EXPECT_EQ(request.stopRequested.load(), 0);
        EXPECT_GT(request.limits.startTime, 0);
    }
}

TEST(BestMoveLine, OptionalPonderAndNoBlankAtTheEnd) {
    // The longest answer, two promotions with a ponder move, takes 27 characters and the
    // terminator.
    char line[32];
    // Squares count from a1 = 0, eight to a rank: 12 is 8 + 4, e2, and 28 is 24 + 4, e4.
    formatBestMove(makeMove(12, 28), makeMove(52, 36), 0, line);
    EXPECT_STREQ(line, "bestmove e2e4 ponder e7e5");
    formatBestMove(makeMove(12, 28), MOVE_NONE, 0, line);
    EXPECT_STREQ(line, "bestmove e2e4");
    formatBestMove(MOVE_NONE, MOVE_NONE, 0, line);
    EXPECT_STREQ(line, "bestmove 0000");
    formatBestMove(makePromotion(52, 60, QUEEN), MOVE_NONE, 0, line);
    EXPECT_STREQ(line, "bestmove e7e8q");
}

}  // namespace
