// Reading the input: lines of any length, stray control bytes, and CR LF line ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "loop_end_to_end.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "support/test_random.h"

namespace {

constexpr int GAME_PLIES = 6000;
constexpr int PLIES_PER_POSITION_LINE = 100;

bool isCapture(const Board& board, Move move) {
    return board.pieceAt[toSquare(move)] != EMPTY || kindOf(move) == MOVE_ENPASSANT;
}

// Whether the opponent has a legal move after `move`.
bool leavesAReply(const Board& board, Move move) {
    Board after = board;
    UndoRecord undo;
    applyMove(after, move, undo);
    Move replies[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(after, replies, count);
    return count > 0;
}

// A random legal move, a quiet one when there is one, that does not end the game; MOVE_NONE when
// every move would.
Move randomMoveThatGoesOn(Board& board, TestRandom& random) {
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, legal, count);
    if (count == 0) return MOVE_NONE;
    int start = random.below(count);
    for (int capturesToo = 0; capturesToo < 2; capturesToo++)
        for (int i = 0; i < count; i++) {
            Move move = legal[(start + i) % count];
            if ((capturesToo || !isCapture(board, move)) && leavesAReply(board, move)) return move;
        }
    return MOVE_NONE;
}

// A game of random legal moves that keeps its material where it can and never runs out of moves
// to make. Pawns soon lock, and the game then runs long stretches of reversible moves. `fens`
// receives the FEN after every hundredth ply, `longestRun` the most plies without a capture or a
// pawn move.
std::vector<std::string> randomLongGame(int plies, std::vector<std::string>& fens, int& longestRun) {
    TestRandom random{0x6000ull};
    Board board;
    boardFromFEN(board, START_FEN, 0);
    std::vector<std::string> moves;
    longestRun = 0;
    while (static_cast<int>(moves.size()) < plies) {
        Move chosen = randomMoveThatGoesOn(board, random);
        if (chosen == MOVE_NONE) break;
        char text[8];
        moveToString(chosen, text, 0);
        moves.push_back(text);
        UndoRecord undo;
        applyMove(board, chosen, undo);
        longestRun = std::max(longestRun, board.fiftyMoveCount);
        // Only the FEN is wanted: the board keeps no more history than it can hold.
        if (board.historyLength > KEY_HISTORY_SIZE / 2) board.historyLength = 0;
        if (moves.size() % PLIES_PER_POSITION_LINE == 0) {
            char fen[128];
            boardToFEN(board, fen);
            fens.push_back(fen);
        }
    }
    return moves;
}

// Reads reply lines up to the FEN line of a "print" (the only line with seven slashes).
std::string nextPrintedFEN(EngineProcess& engine) {
    std::string line;
    while (engine.readLine(line, REPLY_TIMEOUT_MS)) {
        int slashes = 0;
        for (char c : line) slashes += c == '/';
        if (slashes == 7) return line;
    }
    return "<no print reply>";
}

// The whole game is resent every hundred plies, as some interfaces do; the longer lines run to
// tens of thousands of characters, and each must be read whole.
TEST(InputLines, LongGamesArriveWhole) {
    std::vector<std::string> expected;
    int longestRun = 0;
    std::vector<std::string> moves = randomLongGame(GAME_PLIES, expected, longestRun);
    ASSERT_EQ(static_cast<int>(moves.size()), GAME_PLIES);
    // The engine keeps only the most recent keys of so long a run; the position stays exact.
    EXPECT_GT(longestRun, KEY_HISTORY_SIZE) << "the game should outrun the key history";
    ASSERT_EQ(static_cast<int>(expected.size()), GAME_PLIES / PLIES_PER_POSITION_LINE);

    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    std::string line = "position startpos moves";
    for (size_t i = 0; i < moves.size(); i++) {
        line += " " + moves[i];
        if ((i + 1) % PLIES_PER_POSITION_LINE) continue;
        ASSERT_TRUE(engine.send(line));
        ASSERT_TRUE(engine.send("print"));
        ASSERT_EQ(nextPrintedFEN(engine), expected[i / PLIES_PER_POSITION_LINE]) << "after " << i + 1 << " plies";
    }
    EXPECT_GT(line.size(), 20000u);
    // The engine still answers for the right side after the longest line.
    ASSERT_TRUE(engine.send("go depth 1"));
    std::string reply;
    ASSERT_TRUE(engine.waitFor("bestmove", reply, REPLY_TIMEOUT_MS));
    Board board;
    ASSERT_TRUE(boardFromFEN(board, expected.back().c_str(), 0));
    EXPECT_NE(legalMoveFromText(board, reply.substr(9, reply.find(' ', 9) - 9).c_str()), MOVE_NONE) << reply;
}

// A byte 0x1A (which Windows text mode takes for the end of input) is an ordinary byte, the word of
// an unknown command, named with its control byte written out; and a line ending in CR LF is a
// command like one ending in LF.
TEST(InputLines, ControlBytesAndCarriageReturns) {
    struct Case {
        const char* what;
        std::string input;
        std::string output;
    } const cases[] = {
        {"0x1A on a line of its own", "isready\n\x1a\nisready\n", "readyok\ninfo string unknown command \\x1A\nreadyok\n"},
        {"0x1A between CR LF lines", "isready\r\n\x1a\r\nisready\r\n",
         "readyok\ninfo string unknown command \\x1A\nreadyok\n"},
        {"0x1A at the end of the input", "isready\n\x1a", "readyok\ninfo string unknown command \\x1A\n"},
        {"text after a carriage return is cut", "isready\rjunk\nisready\n", "readyok\nreadyok\n"},
    };
    for (const Case& c : cases) {
        int status = -1;
        EXPECT_EQ(engineOutput(c.input, &status), c.output) << c.what;
        EXPECT_EQ(status, 0) << c.what;
    }
    EXPECT_EQ(fenAfter("position startpos moves e2e4 e7e5\r\n"),
              "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
}

}  // namespace
