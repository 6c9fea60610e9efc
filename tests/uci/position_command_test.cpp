// The position command: set-up forms, move lists, castling text in both modes, bad input, history.
#include <gtest/gtest.h>

#include "moves/makemove.h"
#include "moves/movegen.h"
#include "search/thread.h"
#include "loop_end_to_end.h"
#include "uci/command_loop.h"

namespace {

// The full FEN, both counters included, that is expected wherever a move list plays no move from
// the starting position.
const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Ends in a blank so that a case can append its next move directly. White is to move with f1 and
// g1 empty and both castling rights intact, so that next word can test castling text. The last
// four moves are knight and bishop moves, so the half-move clock stands at 4.
const std::string RUY_LOPEZ = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 ";

TEST(PositionCommand, SetUpAndMoveLists) {
    struct Case {
        const char* what;
        // `commands` may hold several lines, each closed by its own newline, and `fen` is what the
        // last of them must leave.
        std::string commands, fen;
    };
    // The counters in the expected FENs are part of the check. In the king-move case three king
    // moves over three commands give clock 3, and the one Black move gives move number 2, so a
    // list sent alone must continue the game and not restart it. Where a case sends two lists, the
    // first is meant to stop early: b7b8Q ends its list before b7b8 is reached, and under Chess960
    // e1g1 is refused so that e1h1 can still castle on the next line.
    const Case cases[] = {
        {"start position with two moves", "position startpos moves e2e4 e7e5\n",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"the list stops at a word that is no legal move", "position startpos moves e2e4 e7e5 zz99 g1f3\n",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"the list stops at an illegal move as at any other word", "position startpos moves e2e4 e7e5 e2e4 g1f3\n",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"an illegal first move leaves the set-up position", "position startpos moves e2e5 e2e4\n", START},
        {"extra blanks between tokens", "position startpos moves   e2e4    e7e5  \n",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"promotion needs its lower-case letter",
         "position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8Q b7b8\nposition moves b7b8n\n",
         "1N2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"king move, then a move list alone plays on top",
         "position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2\nposition moves h1g1\nposition moves a2a3\n",
         "8/8/8/8/8/K7/8/6k1 b - - 3 2"},
        {"a line with the word only keeps the position", "position startpos moves e2e4\nposition\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"nothing after moves", "position startpos moves\n", START},
        {"a short word ends the list", "position startpos moves e2e4 e7\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"moves are the words between blanks", "position startpos moves e2e4e7e5\n", START},
        {"words before the form are skipped", "position please startpos now moves d2d4\n",
         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"},
        {"fen wins over startpos", "position startpos fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1\n",
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"standard castling is the king's two-square move", RUY_LOPEZ + "e1g1\n",
         "r1bqkb1r/pppp1ppp/2n2n2/1B2p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
        {"king takes rook is no standard castle", RUY_LOPEZ + "e1h1\n",
         "r1bqkb1r/pppp1ppp/2n2n2/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"},
        {"with the Chess960 option castling is king takes rook",
         "setoption name UCI_Chess960 value true\n" + RUY_LOPEZ + "e1g1\nposition moves e1h1\n",
         "r1bqkb1r/pppp1ppp/2n2n2/1B2p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 b ha - 5 4"},
        {"rook files in the FEN mean Chess960 castling text",
         "position fen 1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1 moves e1b1\n",
         "1r2k1r1/8/8/8/8/8/8/2KR2R1 b gb - 1 1"},
        {"an impossible en-passant field reads as none",
         "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq d3 0 1\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"castling letters without rooks are ignored", "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1\n",
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"a capture en passant from the FEN",
         "position fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3 moves e5f6\n",
         "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(fenAfter(c.commands), c.fen) << c.what;
}

// Broken or impossible FEN text leaves the previous position in place, moves and all.
TEST(PositionCommand, BadFENKeepsThePreviousPosition) {
    // One move away from the start, so that falling back to the starting position would show up as
    // a different FEN from `kept`.
    const std::string previous = "position startpos moves e2e4\n";
    const std::string kept = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    // The first entries lack fields, have a rank or a board of the wrong size, or hold an unknown
    // letter. The later ones describe squares that cannot be a game: no kings, two white kings,
    // the side not to move in check, a pawn on the first rank, seventeen white pieces. A refused
    // FEN takes its move list with it: e7e5 is legal in the kept position, so playing it there
    // would change the result.
    const char* const bad[] = {
        "position fen",
        "position fen ",
        "position fen moves e7e5",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq moves e2e4",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1 moves e2e4",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN? w KQkq - 0 1",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4KK2 w - - 0 1",
        "position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8",
        "position fen 4k3/8/8/8/8/8/8/P3K3 w - - 0 1",
        "position fen QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k1K5 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/PPPPPPPP/PNBQKBNR w - - 0 1",
        "position fen 9/8/8/8/8/8/8/4K2k w - - 0 1",
    };
    for (const char* line : bad) EXPECT_EQ(fenAfter(previous + line + "\n"), kept) << line;
}

// The loop record of these in-process checks (only its position and options are used).
CommandLoop& freshLoop() {
    // One object serves every caller, so a further call also resets the record behind references
    // handed out earlier. Options and position are set anew each time to keep one test's state out
    // of the next.
    static CommandLoop loop;
    loop.settings = EngineSettings{};
    boardFromFEN(loop.position, START_FEN, 0);
    return loop;
}

// Keys of the positions reached along `moves` from the start, each before its move.
std::vector<uint64_t> keysBefore(const std::vector<std::string>& moves) {
    Board b;
    boardFromFEN(b, START_FEN, 0);
    std::vector<uint64_t> keys;
    for (const std::string& text : moves) {
        Move move = legalMoveFromText(b, text.c_str());
        // Stops at the first word that is no legal move, which leaves the result shorter than the
        // list; callers that index it by move need the sizes to agree.
        if (move == MOVE_NONE) break;
        // Taken before the move is made, so keys[i] belongs to the position in which moves[i] is
        // played. The position after the last move has no entry.
        keys.push_back(b.key);
        UndoRecord undo;
        applyMove(b, move, undo);
        b.historyLength = 0;  // only the keys are wanted here
    }
    return keys;
}

TEST(PositionCommand, HistoryHoldsTheReversiblePliesSinceTheLastCaptureOrPawnMove) {
    // A printed FEN does not show the key history, so the command is called in this process and
    // the board is read directly.
    CommandLoop& loop = freshLoop();
    positionCommand(loop, "position startpos moves e2e4 g8f6 g1f3 f6e4");
    EXPECT_EQ(loop.position.historyLength, 0);  // f6e4 captured
    positionCommand(loop, "position startpos moves e2e4 g8f6 g1f3 b8c6");
    std::vector<uint64_t> keys = keysBefore({"e2e4", "g8f6", "g1f3", "b8c6"});
    // Of the four moves e2e4 is a pawn move and restarts the history. The three knight moves after
    // it leave the positions they were played from, oldest first: keys[1], keys[2] and keys[3].
    // The current position's own key is not among them.
    ASSERT_EQ(loop.position.historyLength, 3);
    EXPECT_EQ(loop.position.keyHistory[0], keys[1]);
    EXPECT_EQ(loop.position.keyHistory[1], keys[2]);
    EXPECT_EQ(loop.position.keyHistory[2], keys[3]);
    // The history holds three keys at this point, so a length of 0 shows that a new set-up drops
    // them.
    positionCommand(loop, "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(loop.position.historyLength, 0);
}

// More reversible moves than the history holds: the most recent keys stay, with room left for the
// deepest search line.
TEST(PositionCommand, LongReversibleRunsKeepTheMostRecentKeys) {
    // Both knights go out and back in four plies without a capture or pawn move, so the run stays
    // reversible. 1500 plies are 375 full rounds, ending in the starting position with White to
    // move.
    const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<std::string> moves;
    std::string line = "position startpos moves";
    for (int i = 0; i < 1500; i++) {
        moves.push_back(shuffle[i % 4]);
        line += std::string(" ") + shuffle[i % 4];
    }
    CommandLoop& loop = freshLoop();
    positionCommand(loop, line.c_str());
    const Board& b = loop.position;
    // Every move counts here even though the history cannot keep a key for each.
    EXPECT_EQ(b.fiftyMoveCount, 1500);
    EXPECT_LE(b.historyLength + MAX_PLY, KEY_HISTORY_SIZE);
    // Without a lower bound an empty history would pass the check above and skip the loop below.
    EXPECT_GE(b.historyLength, 256);
    std::vector<uint64_t> keys = keysBefore(moves);
    // Guards the indexing below, which counts back from the end of `keys`.
    ASSERT_EQ(keys.size(), moves.size());
    // Lines the history up with the tail of the list: with a length of 256, entry 0 would have to
    // equal keys[1244] and entry 255 keys[1499].
    for (int i = 0; i < b.historyLength; i++)
        EXPECT_EQ(b.keyHistory[i], keys[keys.size() - b.historyLength + i]) << i;
    // The position itself is where the 1500 moves lead: back to the start.
    EXPECT_EQ(b.key, keysBefore({"g1f3"})[0]);
    // The same line through the real program ends in the same position.
    EXPECT_EQ(fenAfter(line + "\n"), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 1500 751");
}

}  // namespace
