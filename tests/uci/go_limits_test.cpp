// The go line's node, mate and searchmoves limits: how they are read, how they combine with the
// other limits, and the root moves they leave for the search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moves/movegen.h"
#include "uci/go_command.h"

namespace {

// Each test feeds go lines to one of three functions and checks what it leaves in SearchLimits.
// parseGoCommand is checked for the numeric limits and flags. readSearchMoves needs a board set
// from a FEN first, since it keeps the words that are legal moves there. prepareGoRequest takes
// line, board and settings together and is checked for the combined result, including the lowered
// multiPV. rootMoveTexts turns the stored moves back into text, so that a list can be compared in
// order.
struct LimitCase {
    const char* line;
    uint64_t nodes;
    int mate;
    int useTimeManager, hasDepthLimit, hasMoveTime, infinite;
};

TEST(GoLine, NodeAndMateLimits) {
    const LimitCase cases[] = {
        {"go nodes 10000", 10000, 0, 0, 0, 0, 0},
        {"go mate 2", 0, 2, 0, 0, 0, 0},
        {"go nodes 5000 mate 3 depth 9 movetime 800", 5000, 3, 0, 1, 1, 0},
        {"go wtime 1000 btime 1000 nodes 400", 400, 0, 0, 0, 0, 0},
        {"go infinite mate 4", 0, 4, 0, 0, 0, 1},
        {"go nodes 12345678901", 12345678901ull, 0, 0, 0, 0, 0},
        {"go nodes 99999999999999999999999", 9223372036854775807ull, 0, 0, 0, 0, 0},
        // No limit at all from zero, negative or missing numbers: a bare go.
        {"go nodes 0", 0, 0, 1, 0, 0, 0},
        {"go nodes -5 mate -1", 0, 0, 1, 0, 0, 0},
        {"go mate", 0, 0, 1, 0, 0, 0},
        {"go nodes", 0, 0, 1, 0, 0, 0},
        {"go Nodes 100", 0, 0, 1, 0, 0, 0},
        {"go searchmoves e2e4 nodes 700", 700, 0, 0, 0, 0, 0},
    };
    for (const LimitCase& c : cases) {
        SearchLimits limits{};
        int ponder = 0;
        parseGoCommand(c.line, WHITE, limits, ponder);
        // A number too large is held at 9223372036854775807, the largest signed 64-bit value, and
        // -5 gives 0 rather than wrapping to a huge unsigned count.
        EXPECT_EQ(limits.nodeLimit, c.nodes) << c.line;
        EXPECT_EQ(limits.mateLimit, c.mate) << c.line;
        // A node or mate limit turns the time manager off even beside clock times: wtime 1000 with
        // nodes 400 gives 0, while nodes 0 is no limit and gives 1.
        EXPECT_EQ(limits.useTimeManager, c.useTimeManager) << c.line;
        EXPECT_EQ(limits.hasDepthLimit, c.hasDepthLimit) << c.line;
        EXPECT_EQ(limits.hasMoveTime, c.hasMoveTime) << c.line;
        EXPECT_EQ(limits.isInfinite, c.infinite) << c.line;
        EXPECT_EQ(limits.softNodeLimit, 0u) << c.line;
    }
}

std::vector<std::string> rootMoveTexts(const SearchLimits& limits, const Board& board) {
    std::vector<std::string> texts;
    for (int i = 0; i < limits.rootMoveCount; i++) {
        // Five characters and the terminator, enough for a promotion such as e7e8n.
        char text[6];
        moveToString(limits.rootMoves[i], text, board.isChess960);
        texts.push_back(text);
    }
    return texts;
}

struct SearchMovesCase {
    const char* fen;
    const char* line;
    // In the order of the go line; empty when no listed word is a legal move.
    std::vector<std::string> expected;
};

TEST(GoLine, SearchMovesKeepsTheListedLegalMovesOnce) {
    const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* const castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* const promotion = "8/4P3/8/8/8/8/k7/7K w - - 0 1";
    const SearchMovesCase cases[] = {
        {start, "go searchmoves e2e4 d2d4", {"e2e4", "d2d4"}},
        {start, "go depth 5 searchmoves g1f3", {"g1f3"}},
        {start, "go searchmoves e2e5 xyz e2e4 e2e4 e7e5 d2d4d e1e2", {"e2e4"}},
        {start, "go searchmoves a2a3 depth 4 b2b3", {"a2a3"}},
        {start, "go searchmoves a2a3 wtime 100 searchmoves h2h3", {"a2a3", "h2h3"}},
        {start, "go searchmoves", {}},
        {start, "go searchmoves e2e5 e1e2", {}},
        {start, "go depth 3", {}},
        {start, "go e2e4", {}},
        {castling, "go searchmoves e1g1 e1h1 e1c1", {"e1g1", "e1c1"}},
        {promotion, "go searchmoves e7e8 e7e8n e7e8q", {"e7e8n", "e7e8q"}},
    };
    for (const SearchMovesCase& c : cases) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, c.fen, 0));
        SearchLimits limits{};
        // Another go keyword ends the list, so "a2a3 depth 4 b2b3" gives a2a3 alone, while a
        // second searchmoves adds to it.
        readSearchMoves(c.line, board, limits);
        EXPECT_EQ(rootMoveTexts(limits, board), c.expected) << c.line;
    }
}

TEST(GoLine, SearchMovesListOfEveryLegalMove) {
    // The longest list a position can give, and more: every legal move, then each again.
    Board board;
    ASSERT_TRUE(boardFromFEN(board, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 0));
    // Moves are generated on a copy, so the board given to prepareGoRequest stays as the FEN set
    // it.
    Board scratch = board;
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(scratch, legal, count);
    ASSERT_GT(count, 200);
    std::string line = "go searchmoves";
    // The second round must add nothing: rootMoveCount stays count, not 2 * count.
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < count; i++) {
            char text[6];
            moveToString(legal[i], text, 0);
            line += std::string(" ") + text;
        }
    }
    line += " depth 2";
    // Over 200 moves, five characters each with the space, written twice, pass 2000; the depth
    // behind them is found only if the line is read to its end.
    ASSERT_GT(line.size(), 2000u);
    static GoRequest request;
    static EngineSettings settings;
    settings.multiPV = 256;
    prepareGoRequest(request, line.c_str(), board, settings, nullptr);
    EXPECT_EQ(request.limits.rootMoveCount, count);
    EXPECT_EQ(request.limits.depthLimit, 2);
    EXPECT_EQ(request.limits.multiPV, count);
}

struct MultiPVCase {
    const char* line;
    int multiPV, expected;
};

TEST(GoRequestRecord, MultiPVLoweredToTheListedMoves) {
    const MultiPVCase cases[] = {
        {"go depth 3 searchmoves e2e4 d2d4", 5, 2},
        {"go depth 3 searchmoves e2e4 d2d4", 1, 1},
        {"go depth 3 searchmoves e2e4 e2e5", 5, 1},
        {"go depth 3 searchmoves e2e5", 25, 20},
        {"go depth 3", 25, 20},
    };
    Board board;
    ASSERT_TRUE(boardFromFEN(board, START_FEN, 0));
    for (const MultiPVCase& c : cases) {
        // One static pair serves all the rows, so each call must replace what the row before left,
        // such as its root moves.
        static GoRequest request;
        static EngineSettings settings;
        settings.multiPV = c.multiPV;
        prepareGoRequest(request, c.line, board, settings, nullptr);
        // The cap is the number of listed legal moves, or of all legal moves when none is listed:
        // e2e4 with the illegal e2e5 lowers 5 to 1, and e2e5 alone lowers 25 to the starting
        // position's 20.
        EXPECT_EQ(request.limits.multiPV, c.expected) << c.line << " multipv " << c.multiPV;
    }
}

}  // namespace
