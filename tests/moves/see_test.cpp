// Exchange evaluation as a threshold test over small positions.
#include <gtest/gtest.h>

#include <cstring>

#include "board/bitboard.h"
#include "board/board.h"
#include "moves/movegen.h"
#include "moves/see.h"

namespace {

// The generated move of the position written as `text`; a plain move from the text when the
// generators leave it out (a capture that ignores a check, say), which the exchange still judges.
Move findMove(const Board& board, const char* text) {
    // Both generators append to this one array through the same count, so it has room for two full
    // lists.
    Move moves[2 * MAX_MOVES];
    int count = 0;
    genAllNoisyMoves(board, moves, count);
    genAllQuietMoves(board, moves, count);
    for (int i = 0; i < count; i++) {
        char buffer[8];
        moveToString(moves[i], buffer, board.isChess960);
        if (std::strcmp(buffer, text) == 0) return moves[i];
    }
    // Reads "a5d5" as file then rank, while square() takes rank first. The result is a plain move,
    // so castles, promotions and en passant captures must be found by the loop above. The row with
    // the bishop on f3 gets here: its rook capture ignores the check on e4.
    return makeMove(square(text[1] - '1', text[0] - 'a'), square(text[3] - '1', text[2] - 'a'));
}

struct ExchangeCase {
    const char* what;
    const char* fen;
    const char* move;
    // Margin the side to move must at least reach. Pawn takes knight and is retaken nets 450 - 100
    // = 350, so 350 passes and 351 fails.
    int threshold;
    int expected;
};

// Several rows come in pairs around the exact result. For a7b8q it is 675 for the rook, plus 1300
// - 100 for promoting, minus the lost queen's 1300, which makes 575. In the en passant row with a
// rook on d1, the pawn on d5 still hides that rook from d6, so the full 100 is kept. With the
// bishop on g8, White stops at 675 - 450 = 225, since retaking with the queen would lose her;
// without it, the extra pawn makes 325 and passes 300.
const ExchangeCase ExchangeCases[] = {
    {"pawn takes a defended knight", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, 1},
    {"pawn takes a defended knight, margin exactly met", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 350, 1},
    {"pawn takes a defended knight, margin one short", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 351, 0},
    {"queen takes a pawn defended by a pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, 0},
    {"queen for a pawn still meets a low enough margin", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -1200, 1},
    {"queen for a pawn misses a margin one higher", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -1199, 0},
    {"en passant is worth one pawn", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100, 1},
    {"en passant is worth no more than one pawn", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 101, 0},
    {"en passant: the captured pawn still blocks its file", "4k3/8/8/3pP3/8/8/7K/3r4 w - d6 0 1", "e5d6", 1, 1},
    {"quiet queen promotion on a safe square", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", 0, 1},
    {"quiet queen promotion onto an attacked square", "r7/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", 0, 0},
    {"capturing promotion, king takes back, margin met", "1rk5/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 575, 1},
    {"capturing promotion, king takes back, margin missed", "1rk5/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 576, 0},
    {"king may not take back on a square still covered", "4k3/4p3/8/8/8/8/4R3/4R1K1 w - - 0 1", "e2e7", 0, 1},
    {"king takes back when nothing else covers the square", "4k3/4p3/8/8/8/8/4R3/6K1 w - - 0 1", "e2e7", 0, 0},
    {"capture defended only by the king against two attackers", "3r2k1/3r4/8/3pK3/8/1B6/8/8 w - - 0 1", "b3d5", 0, 0},
    {"capture defended only by the king against one attacker", "6k1/3r4/8/3pK3/8/1B6/8/8 w - - 0 1", "b3d5", 0, 1},
    {"bishop behind the recapturing pawn joins", "6bk/8/4p3/3r4/8/1B6/8/3QK3 w - - 0 1", "b3d5", 300, 0},
    {"without the bishop behind the pawn", "7k/8/4p3/3r4/8/1B6/8/3QK3 w - - 0 1", "b3d5", 300, 1},
    {"rook behind rook joins the exchange", "3r3k/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0, 1},
    {"single rook against a defended knight", "3r3k/8/8/3n4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, 0},
    {"a slider behind a capturing king is not seen", "3r3k/8/8/R2n4/4K3/5b2/8/8 w - - 0 1", "a5d5", 0, 1},
    {"quiet move to a safe square", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 0, 1},
    {"quiet move cannot gain a positive margin", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 1, 0},
    {"quiet move onto an attacked square", "4k3/8/8/8/1p6/8/8/R3K3 w - - 0 1", "a1a3", 0, 0},
    {"a very negative margin always passes", "4k3/8/8/8/1p6/8/8/R3K3 w - - 0 1", "a1a3", -10000, 1},
    {"castle passes a zero margin", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", 0, 1},
    {"castle fails any positive margin", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", 1, 0},
    {"black side: pawn takes a defended knight", "4k3/8/8/8/3p4/4N3/5P2/4K3 b - - 0 1", "d4e3", 0, 1},
    {"black side: queen takes a pawn defended by a pawn", "3qk3/8/8/8/3P4/2P5/8/4K3 b - - 0 1", "d8d4", 0, 0},
};

}  // namespace

TEST(StaticExchangeEvaluation, CasesTable) {
    for (const ExchangeCase& c : ExchangeCases) {
        Board board;
        // Fatal, because a board that failed to parse cannot be used for the lookup below; it also
        // ends the remaining rows.
        ASSERT_TRUE(boardFromFEN(board, c.fen, 0)) << c.what;
        const Move move = findMove(board, c.move);
        ASSERT_NE(move, MOVE_NONE) << c.what << ": " << c.move;
        EXPECT_EQ(staticExchangeEvaluation(board, move, c.threshold), c.expected) << c.what;
    }
}

// Pins the values from which the margins in the table are computed, so changing one of them means
// recomputing those rows as well.
TEST(StaticExchangeEvaluation, PieceValues) {
    // The last three entries are zero, so the loop checks the whole array and not only the five
    // types with a value.
    const int expected[8] = {100, 450, 450, 675, 1300, 0, 0, 0};
    for (int type = 0; type < 8; type++) EXPECT_EQ(SEEPieceValues[type], expected[type]);
}
