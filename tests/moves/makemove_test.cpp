// Making and taking back moves: every field restored, every incremental term equal to a fresh set-up.
#include <cstddef>

#include "board/zobrist.h"
#include "moves_test_helpers.h"

namespace {

// Squares count along the ranks from a1, so a bare number below reads as 8 * rank + file: 28 is e4
// and 43 is d6.
constexpr int A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;

#if defined(MORVANE_SANITIZED)
// The sanitized build takes every eighth start position and half the plies.
constexpr int GAME_STARTS_STEP = 8;
constexpr int GAME_PLIES = 40;
#else
constexpr int GAME_STARTS_STEP = 1;
constexpr int GAME_PLIES = 80;
#endif

// The text must be in the board's own notation, which differs for castling in Chess960.
// GoogleTest's fatal assertions need a void function, so a missing move is recorded as a failure
// and MOVE_NONE comes back.
Move findMove(Board& b, const char* text) {
    for (Move m : legalMoves(b))
        if (moveText(m, b.isChess960) == text) return m;
    ADD_FAILURE() << "no legal move " << text << " in " << fenOf(b);
    return MOVE_NONE;
}

// The undo record is dropped, so a move played this way cannot be taken back.
void play(Board& b, const char* text) {
    UndoRecord undo;
    applyMove(b, findMove(b, text), undo);
}

// The record after a move against a fresh set-up of the same position.
void expectMatchesFreshSetUp(const Board& b, const std::string& where) {
    Board fresh;
    // The round trip through FEN rebuilds every derived field from the placement and state alone.
    // It carries no earlier positions, so the key history is not compared here.
    ASSERT_TRUE(boardFromFEN(fresh, fenOf(b).c_str(), b.isChess960)) << where << ": " << fenOf(b);
    EXPECT_EQ(b.key, fresh.key) << where;
    EXPECT_EQ(b.pawnKingKey, fresh.pawnKingKey) << where;
    EXPECT_EQ(b.psqtScore, fresh.psqtScore) << where;
    EXPECT_EQ(b.checkers, fresh.checkers) << where;
    EXPECT_EQ(b.castlingRooks, fresh.castlingRooks) << where;
    EXPECT_EQ(b.enPassant, fresh.enPassant) << where;
    // The piece array and the bitboards hold the same placement twice; both are compared because a
    // move could update one and miss the other.
    EXPECT_EQ(std::memcmp(b.pieceAt, fresh.pieceAt, sizeof b.pieceAt), 0) << where;
    for (int t = PAWN; t <= KING; t++) EXPECT_EQ(b.byType[t], fresh.byType[t]) << where;
    EXPECT_EQ(b.byColour[WHITE], fresh.byColour[WHITE]) << where;
    EXPECT_EQ(b.byColour[BLACK], fresh.byColour[BLACK]) << where;
}

// Random games from every fixture position: at each ply every pseudo-legal move is made and taken
// back; the legal ones are checked against a fresh set-up, then one of them is played.
TEST(MakeMove, RandomGamesKeepEveryFieldExact) {
    std::vector<std::string> fens = readFixtureFENs();
    ASSERT_FALSE(fens.empty());
    // The fixed seed makes a failing game repeatable.
    TestRandom random{0x5EED1234ull};
    int checkedMoves = 0;
    for (size_t start = 0; start < fens.size(); start += GAME_STARTS_STEP) {
        Board b = positionFrom(fens[start].c_str());
        for (int ply = 0; ply < GAME_PLIES; ply++) {
            // The two generators together give the full pseudo-legal set, including moves that
            // leave the own king attacked.
            std::vector<Move> pseudo = noisyMoves(b);
            for (Move m : quietMoves(b)) pseudo.push_back(m);
            std::vector<Move> legal;
            for (Move m : pseudo) {
                // A full copy, so the comparison after the take-back also covers fields that FEN
                // does not carry.
                Board before = b;
                UndoRecord undo;
                applyMove(b, m, undo);
                EXPECT_EQ(b.historyLength, before.historyLength + 1);
                // The key of the position being left goes into the slot at the old length, before
                // the move changes it.
                EXPECT_EQ(b.keyHistory[before.historyLength], before.key);
                // Two legality tests exist, one using the move and its undo record and one using
                // the board alone. They must agree on each move, legal or not.
                if (moveWasLegal(b, undo, m)) {
                    EXPECT_TRUE(moveWasLegal(b));
                    legal.push_back(m);
                    expectMatchesFreshSetUp(b, fens[start] + " then " + moveText(m, b.isChess960));
                    checkedMoves++;
                } else {
                    EXPECT_FALSE(moveWasLegal(b));
                }
                // Illegal moves are taken back as well, since the next move in the loop starts
                // from the same board.
                revertMove(b, m, undo);
                ASSERT_TRUE(sameBoard(b, before)) << fenOf(before) << " move " << moveText(m, b.isChess960);
            }
            // With no legal move the game is over, and there would be nothing to draw from below.
            if (legal.empty()) break;
            UndoRecord undo;
            applyMove(b, legal[random.below(static_cast<int>(legal.size()))], undo);
            if (b.historyLength > 400) b.historyLength = 0;
        }
    }
    // Guards against a run that passes because hardly any move was examined.
    EXPECT_GT(checkedMoves, 1000);
}

TEST(MakeMove, FullMoveNumber) {
    Board b = positionFrom(START_FEN);
    play(b, "e2e4");
    EXPECT_EQ(b.fullMoveNumber, 1);
    Move reply = findMove(b, "e7e5");
    UndoRecord undo;
    // The number rises after Black's move only, so White's e2e4 left it at 1 and this reply makes
    // it 2.
    applyMove(b, reply, undo);
    EXPECT_EQ(b.fullMoveNumber, 2);
    revertMove(b, reply, undo);
    EXPECT_EQ(b.fullMoveNumber, 1);
    // The record can be used again because the move it belonged to has been taken back. A pass by
    // Black counts like a move, while a pass by White further down leaves the number alone.
    makeNullMove(b, undo);  // black passes
    EXPECT_EQ(b.fullMoveNumber, 2);
    unmakeNullMove(b, undo);
    Board white = positionFrom(START_FEN);
    makeNullMove(white, undo);
    EXPECT_EQ(white.fullMoveNumber, 1);
}

TEST(MakeMove, EnPassantSquareOnlyWhenACaptureIsPossible) {
    Board b = positionFrom(START_FEN);
    play(b, "e2e4");
    // No black pawn stands on d4 or f4, so the double step leaves no square, and the key below
    // equals that of a position without one.
    EXPECT_EQ(b.enPassant, -1);
    EXPECT_EQ(b.key, positionFrom("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").key);
    play(b, "g8f6");
    play(b, "e4e5");
    play(b, "d7d5");
    // The white pawn on e5 can take on d6, which is 8 * 5 + 3 = 43.
    EXPECT_EQ(b.enPassant, 43);
    // The FEN here leaves the en passant field empty on purpose: the keys must then differ by
    // exactly the entry for file d, index 3.
    EXPECT_EQ(b.key, positionFrom("rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3").key ^
                         ZobristEnpassKeys[3]);
    // The pawn on d4 is pinned, and still the square is set.
    Board pinned = positionFrom("3k4/8/8/8/3p4/8/4P3/3RK3 w - - 0 1");
    play(pinned, "e2e4");
    // This is e3, 8 * 2 + 4. Only a pawn placed to capture is asked for; whether the capture would
    // be legal plays no part.
    EXPECT_EQ(pinned.enPassant, 20);
    // The capture itself, and its undo.
    Board capture = positionFrom("rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    Board before = capture;
    Move ep = findMove(capture, "e5d6");
    EXPECT_EQ(kindOf(ep), MOVE_ENPASSANT);
    UndoRecord undo;
    applyMove(capture, ep, undo);
    EXPECT_EQ(fenOf(capture), "rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
    // The destination d6 was empty, so the record has to name the pawn removed from d5 for the
    // take-back to restore it.
    EXPECT_EQ(undo.capturedPiece, makePiece(PAWN, BLACK));
    revertMove(capture, ep, undo);
    EXPECT_TRUE(sameBoard(capture, before));
}

TEST(MakeMove, CastlingRightsAndTheirKeys) {
    struct Case {
        const char* fen;
        const char* move;
        const char* rightsAfter;
    };
    // A right is lost when its rook leaves or is captured, or when its king moves. The rook taking
    // h1h8 therefore costs both sides a right and leaves "Qq", and the promotion on a8 removes
    // Black's queen side right without a black move.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1g1", "Qkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1b1", "Kkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", "kq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", "Qq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "kq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", "Kk"},
        {"r3k2r/1P6/8/8/8/8/8/4K3 w kq - 0 1", "b7a8q", "k"},
    };
    for (const Case& c : cases) {
        Board b = positionFrom(c.fen);
        play(b, c.move);
        std::string fen = fenOf(b);
        // From the first space, the side letter is one step on, the next space two and the
        // castling field three.
        std::string rights = fen.substr(fen.find(' ') + 3);
        EXPECT_EQ(rights.substr(0, rights.find(' ')), c.rightsAfter) << c.fen << " " << c.move;
        expectMatchesFreshSetUp(b, std::string(c.fen) + " " + c.move);
    }
}

TEST(MakeMove, Chess960CastlesWithPiecesOnOrNearTheirDestinations) {
    struct Case {
        const char* fen;
        const char* move;
        int kingTo, rookTo;
    };
    // Castling is written as the king moving onto its own rook. The king still ends on the c- or
    // g-file and the rook on the d- or f-file, so a destination may already hold either of the two
    // pieces.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", G1, F1},   // the king does not move
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", G1, F1},  // the rook does not move
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", G1, F1},  // king and rook swap
        {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", C1, D1},  // swap on the queen side
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", C1, D1},
        {"4k3/8/8/8/8/8/8/1R2K3 w B - 0 1", "e1b1", C1, D1},
    };
    for (const Case& c : cases) {
        Board b = positionFrom(c.fen, 1);
        Board before = b;
        Move m = findMove(b, c.move);
        ASSERT_EQ(kindOf(m), MOVE_CASTLE) << c.fen;
        UndoRecord undo;
        applyMove(b, m, undo);
        EXPECT_EQ(piecesOf(b, WHITE, KING), squareBit(c.kingTo)) << c.fen;
        EXPECT_EQ(piecesOf(b, WHITE, ROOK), squareBit(c.rookTo)) << c.fen;
        EXPECT_EQ(b.pieceAt[c.kingTo], makePiece(KING, WHITE)) << c.fen;
        EXPECT_EQ(b.pieceAt[c.rookTo], makePiece(ROOK, WHITE)) << c.fen;
        // Where squares overlap, clearing a start square after placing a piece would erase that
        // piece; a count of 2 shows that both survived.
        EXPECT_EQ(popcount(b.byColour[WHITE]), 2) << c.fen;
        EXPECT_EQ(b.castlingRooks, 0u) << c.fen;
        expectMatchesFreshSetUp(b, c.fen);
        revertMove(b, m, undo);
        EXPECT_TRUE(sameBoard(b, before)) << c.fen;
    }
}

TEST(MoveText, EncodingAndText) {
    // The start square fills the low six bits and the target the next six, with kind and promotion
    // piece above them: 0xF000 | 0xF00 | 0x34 = 0xFF34.
    EXPECT_EQ(makePromotion(52, 60, QUEEN), 0x3000 | 0xC000 | (60 << 6) | 52);
    struct Case {
        Move move;
        const char* standard;
        const char* chess960;
    };
    // A castling move stores the rook's square as its target. Standard text shows where the king
    // lands, so b1 to a1 prints as b1c1, while Chess960 text shows the stored square.
    const Case cases[] = {
        {makeMove(E1, H1, MOVE_CASTLE), "e1g1", "e1h1"},
        {makeMove(E1, A1, MOVE_CASTLE), "e1c1", "e1a1"},
        {makeMove(60, 56, MOVE_CASTLE), "e8c8", "e8a8"},
        {makeMove(60, 63, MOVE_CASTLE), "e8g8", "e8h8"},
        {makeMove(B1, A1, MOVE_CASTLE), "b1c1", "b1a1"},
        {makePromotion(48, 56, KNIGHT), "a7a8n", "a7a8n"},
        {makePromotion(9, 0, BISHOP), "b2a1b", "b2a1b"},
        {makePromotion(52, 61, ROOK), "e7f8r", "e7f8r"},
        {makeMove(12, 28), "e2e4", "e2e4"},
        {MOVE_NONE, "a1a1", "a1a1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moveText(c.move, 0), c.standard);
        EXPECT_EQ(moveText(c.move, 1), c.chess960);
    }
    // The null move goes from d2 to a1, three files and one rank, which no piece can do, so it
    // cannot equal a real move. It also differs from MOVE_NONE, whose squares are both a1.
    EXPECT_EQ(fromSquare(MOVE_NULL), D1 + 8);
    EXPECT_EQ(toSquare(MOVE_NULL), A1);
    EXPECT_EQ(kindOf(MOVE_NULL), MOVE_NORMAL);
}

TEST(NullMove, PassesTheTurnAndRestoresEnPassant) {
    Board b = positionFrom("rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    Board before = b;
    UndoRecord undo;
    makeNullMove(b, undo);
    EXPECT_EQ(b.enPassant, -1);
    EXPECT_EQ(b.sideToMove, BLACK);
    // The pass flips the turn and removes the en passant file d from the key, and nothing else in
    // it.
    EXPECT_EQ(b.key, before.key ^ ZobristTurnKey ^ ZobristEnpassKeys[3]);
    // A pass counts as a reversible ply and enters the key history like a move.
    EXPECT_EQ(b.fiftyMoveCount, 1);
    EXPECT_EQ(b.historyLength, 1);
    EXPECT_EQ(b.keyHistory[0], before.key);
    unmakeNullMove(b, undo);
    // The en passant square cannot be worked out from the placement, so this holds only if the
    // undo record kept it.
    EXPECT_TRUE(sameBoard(b, before));
    EXPECT_EQ(b.checkers, 0u);
}

}  // namespace
