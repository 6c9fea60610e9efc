// Setting up positions from FEN, writing them back, the diagram, the keys, the piece-square sum and
// the squares each side attacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/psqt.h"
#include "board/zobrist.h"
#include "support/test_data.h"

namespace {

// Squares are numbered rank by rank from a1: file plus 8 times rank, both counted from 0, so e3 is
// 4 + 8 * 2 = 20 and h8 is 7 + 8 * 7 = 63.
constexpr int A1 = 0, B1 = 1, E1 = 4, G1 = 6, H1 = 7, E3 = 20, E4 = 28, A8 = 56, B8 = 57, G8 = 62, H8 = 63;

// Builds the expected set of squares. The order of the list does not matter, a square named twice
// counts once, and an empty list gives 0.
Bitboard bits(std::initializer_list<int> squares) {
    Bitboard b = 0;
    for (int sq : squares) b |= squareBit(sq);
    return b;
}

// A FEN that is refused is recorded as a failure with its text, but the test runs on: the fatal
// ASSERT macros work only in functions that return void, and this one has to return the board.
Board fromFEN(const char* fen, int chess960 = 0) {
    Board b;
    EXPECT_TRUE(boardFromFEN(b, fen, chess960)) << fen;
    return b;
}

// The piece field takes at most 64 letters and 7 slashes, so with the five short fields after it
// the text fits into 128 characters.
std::string fenOf(const Board& b) {
    char text[128];
    boardToFEN(b, text);
    return text;
}

// The keys and the score recomputed from the pieces, as the invariants of the record define them.
void expectConsistent(const Board& b, const std::string& where) {
    // Everything is rebuilt from pieceAt alone and then compared with the bitboards, keys and
    // score that the record carries, so a field that has drifted from the others shows up here.
    uint64_t key = 0, pawnKingKey = 0;
    PackedScore score = 0;
    EXPECT_EQ(b.byColour[WHITE] & b.byColour[BLACK], 0u) << where;
    for (int sq = 0; sq < 64; sq++) {
        int code = b.pieceAt[sq];
        if (code == EMPTY) {
            EXPECT_FALSE(testBit(occupiedSquares(b), sq)) << where << " square " << sq;
            continue;
        }
        EXPECT_TRUE(testBit(b.byColour[pieceColour(code)], sq)) << where << " square " << sq;
        // Checks all six type sets, not just the piece's own, so that a square left behind in a
        // second set is found as well.
        for (int type = PAWN; type <= KING; type++)
            EXPECT_EQ(testBit(b.byType[type], sq), type == pieceType(code)) << where << " square " << sq;
        key ^= ZobristKeys[code][sq];
        // The pawn and king key takes in nothing but those pieces. The side to move, the castling
        // rights and the en passant file go into the full key only.
        if (pieceType(code) == PAWN || pieceType(code) == KING) pawnKingKey ^= ZobristKeys[code][sq];
        // The table entries hold the material as well and are negated for Black, so a plain sum
        // gives White's total less Black's.
        score += PSQT[code][sq];
    }
    // Only Black to move adds the turn key; with White to move the key stays as it is.
    if (b.sideToMove == BLACK) key ^= ZobristTurnKey;
    if (b.enPassant != -1) key ^= ZobristEnpassKeys[fileOf(b.enPassant)];
    // Works on a copy of the set, since popLsb takes out the square it returns; the loop ends when
    // the copy is empty. The castling keys go by rook square, not by kind of right, which also
    // covers rooks that start on other files.
    for (Bitboard rooks = b.castlingRooks; rooks;) key ^= ZobristCastleKeys[popLsb(rooks)];
    EXPECT_EQ(b.key, key) << where;
    EXPECT_EQ(b.pawnKingKey, pawnKingKey) << where;
    EXPECT_EQ(b.psqtScore, score) << where;
    int us = b.sideToMove;
    // The checkers are the enemy pieces attacking the king of the side to move, and 1 - us is the
    // other side because the colours are 0 and 1.
    EXPECT_EQ(b.checkers, attackersOf(b, kingSquare(b, us), 1 - us, occupiedSquares(b))) << where;
}

// Pins three keys to exact values, so a change of the seed, the generator or the order in which
// the table is filled fails here even if the new keys would work as well.
TEST(Zobrist, FirstDrawsOfTheFixedSeed) {
    EXPECT_EQ(ZobristKeys[makePiece(PAWN, WHITE)][0], 0x083610FB1CD7C6A5ull);
    EXPECT_EQ(ZobristKeys[makePiece(PAWN, BLACK)][0], 0xA37F944BE9DFC323ull);
    EXPECT_EQ(ZobristKeys[makePiece(PAWN, WHITE)][1], 0xF6ABBE2515A93CBBull);
    for (int code = 0; code < 32; code++) {
        // A piece code is four times the type plus the colour, so 12 of the 32 codes are pieces:
        // 0, 1, 4, 5 and so on up to 20 and 21. Code 6, for example, has low bits of 2, which is
        // no colour. The entries of the other codes must stay 0, so that looking one up changes
        // neither a key nor a score.
        bool piece = (code & 3) < 2 && code < 24;
        for (int sq = 0; sq < 64; sq++) {
            if (piece) continue;
            EXPECT_EQ(ZobristKeys[code][sq], 0u) << code;
            EXPECT_EQ(PSQT[code][sq], 0) << code;
        }
    }
}

TEST(PackedScores, BothHalvesSurvivePackingAndArithmetic) {
    // Pairs both signs, zero and values near the ends of a 16-bit half, because a half of one sign
    // can disturb its neighbour when both share one number.
    const int values[] = {-32000, -1295, -168, -1, 0, 1, 41, 1380, 32000};
    for (int mg : values)
        for (int eg : values) {
            PackedScore s = packScore(mg, eg);
            EXPECT_EQ(midgameOf(s), mg);
            EXPECT_EQ(endgameOf(s), eg);
            EXPECT_EQ(midgameOf(-s), -mg);
            EXPECT_EQ(endgameOf(-s), -eg);
        }
    // By hand: the midgame half is -30 - 40 - 2 * 5 = -80 and the endgame half is 50 - 70 + 2 * 5
    // = -10.
    PackedScore sum = packScore(-30, 50) + packScore(-40, -70) - 2 * packScore(5, -5);
    EXPECT_EQ(midgameOf(sum), -80);
    EXPECT_EQ(endgameOf(sum), -10);
}

TEST(PieceSquareTable, FixedRowsRangesAndColourSymmetry) {
    // In the order of the piece types, since the loops below use the type as the index here and in
    // the ranges.
    const PackedScore* tables[6] = {PawnPSQT32, KnightPSQT32, BishopPSQT32, RookPSQT32, QueenPSQT32, KingPSQT32};
    // Ranges of mg and eg over all entries, per piece type.
    const int ranges[6][4] = {{-65, 40, -40, 32},  {-168, 43, -40, 39}, {-91, 31, -34, 24},
                              {-53, 38, -33, 29},  {-60, 30, -72, 72},  {-50, 120, -98, 22}};
    for (int type = PAWN; type <= KING; type++)
        for (int i = 0; i < 32; i++) {
            int mg = midgameOf(tables[type][i]), eg = endgameOf(tables[type][i]);
            EXPECT_GE(mg, ranges[type][0]) << type << " " << i;
            EXPECT_LE(mg, ranges[type][1]) << type << " " << i;
            EXPECT_GE(eg, ranges[type][2]) << type << " " << i;
            EXPECT_LE(eg, ranges[type][3]) << type << " " << i;
        }
    // One rank of a half-board table: four midgame and endgame pairs from index first on, running
    // from the edge file to the centre.
    struct Fixed {
        const PackedScore* table;
        int first;
        int pairs[4][2];
    };
    // First is four times the rank counted from 0, so 20 is the sixth rank and 24 the seventh. The
    // pawn rows at 0 and 28 are zero, as no pawn can stand on the first or last rank.
    const Fixed fixed[] = {
        {PawnPSQT32, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {PawnPSQT32, 28, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {PawnPSQT32, 24, {{-17, -40}, {-65, -9}, {3, -23}, {40, -37}}},
        {PawnPSQT32, 20, {{-4, 32}, {1, 30}, {10, 19}, {38, -8}}},
        {KnightPSQT32, 0, {{-50, -26}, {-8, -40}, {-16, -29}, {-1, -19}}},
        {KnightPSQT32, 28, {{-168, -17}, {-81, -2}, {-110, 19}, {-30, 1}}},
        {KnightPSQT32, 16, {{24, 17}, {26, 11}, {39, 26}, {30, 39}}},
        {KingPSQT32, 0, {{41, -80}, {41, -51}, {-11, -13}, {-26, -22}}},
        {KingPSQT32, 20, {{46, -22}, {120, -19}, {94, 6}, {38, 5}}},
    };
    for (const Fixed& f : fixed)
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(midgameOf(f.table[f.first + i]), f.pairs[i][0]) << f.first + i;
            EXPECT_EQ(endgameOf(f.table[f.first + i]), f.pairs[i][1]) << f.first + i;
        }
    // The index is four times the rank as the colour sees it plus the distance to the nearer edge
    // file. White's e1 gives 0 * 4 + 3 = 3, the same as d1, and a8 gives 7 * 4 + 0 = 28, while for
    // Black a8 lies on the first rank and gives 0.
    EXPECT_EQ(halfBoardIndex(WHITE, A1), 0);
    EXPECT_EQ(halfBoardIndex(BLACK, A8), 0);
    EXPECT_EQ(halfBoardIndex(WHITE, E1), 3);
    EXPECT_EQ(halfBoardIndex(WHITE, A8), 28);
    for (int type = PAWN; type <= KING; type++)
        for (int sq = 0; sq < 64; sq++) {
            EXPECT_EQ(PSQT[makePiece(type, WHITE)][sq], MaterialValue[type] + tables[type][halfBoardIndex(WHITE, sq)]);
            // Flipping with 56 turns the rank over and keeps the file, so e1 (4) becomes e8 (60).
            // There a black piece must score exactly the negative of the white one.
            EXPECT_EQ(PSQT[makePiece(type, BLACK)][sq ^ 56], -PSQT[makePiece(type, WHITE)][sq]);
        }
}

TEST(BoardFromFEN, StartPosition) {
    Board b = fromFEN(START_FEN);
    EXPECT_EQ(b.castlingRooks, bits({A1, H1, A8, H8}));
    EXPECT_EQ(b.isChess960, 0);
    EXPECT_EQ(b.checkers, 0u);
    EXPECT_EQ(b.enPassant, -1);
    EXPECT_EQ(b.sideToMove, WHITE);
    EXPECT_EQ(b.fullMoveNumber, 1);
    EXPECT_EQ(b.historyLength, 0);
    EXPECT_EQ(fenOf(b), START_FEN);
    // The two armies mirror each other, so each white entry is cancelled by its black counterpart.
    EXPECT_EQ(b.psqtScore, 0);
    expectConsistent(b, "start");
}

TEST(BoardFromFEN, CastlingFields) {
    // The first chess960 is what the caller asks for; isChess960 is what the board must then
    // report, which can be 1 without having been asked for.
    struct Case {
        const char* fen;
        int chess960;
        Bitboard rooks;
        int isChess960;
        const char* printedCastling;
    };
    // Rooks on b1 and g1 switch Chess960 on by themselves, and the rights are then written as file
    // letters, king side first. File letters on the normal squares (HAha) do not switch it on and
    // come back as KQkq. In KKQ the second K takes back the first, which leaves a1 alone.
    const Case cases[] = {
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", 0, bits({B1, G1, B8, G8}), 1, "GBgb"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKQ - 0 1", 0, bits({A1}), 0, "Q"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 0, bits({A1, H1, A8, H8}), 0, "KQkq"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, bits({A1, H1, A8, H8}), 1, "HAha"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1", 0, bits({H1, A8}), 0, "Kq"},
        // Letters that name no rook are ignored.
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0, 0, 0, "-"},
        {"4k3/8/8/8/8/8/8/4K2R w Akq - 0 1", 0, 0, 0, "-"},
        {"r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1", 0, bits({H1, A8}), 0, "Kq"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w xyz123 - 0 1", 0, 0, 0, "-"},
        // A right needs the king on its own back rank.
        {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", 0, 0, 0, "-"},
    };
    for (const Case& c : cases) {
        Board b = fromFEN(c.fen, c.chess960);
        EXPECT_EQ(b.castlingRooks, c.rooks) << c.fen;
        EXPECT_EQ(b.isChess960, c.isChess960) << c.fen;
        std::string fen = fenOf(b);
        // The castling field starts three characters after the first blank: the blank, the side
        // letter and another blank. The blank after the field is compared too, so that an expected
        // "Q" does not also accept "Qkq".
        EXPECT_EQ(fen.substr(fen.find(' ') + 3, std::strlen(c.printedCastling) + 1),
                  std::string(c.printedCastling) + " ")
            << c.fen;
        expectConsistent(b, c.fen);
    }
    // Both spellings of the same rights must lead to one key, or equal positions would be taken
    // for different ones.
    EXPECT_EQ(fromFEN(START_FEN).key,
              fromFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1").key);
}

TEST(BoardFromFEN, CastlingMasks) {
    Board b = fromFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // A mask has the bits cleared that a move touching its square takes away. The king's square
    // drops both rooks of its side, a rook's square only itself, and a square such as e4 nothing.
    EXPECT_EQ(b.castlingRooks & ~b.castlingMasks[E1], bits({A1, H1}));
    EXPECT_EQ(~b.castlingMasks[A1], bits({A1}));
    EXPECT_EQ(~b.castlingMasks[H1], bits({H1}));
    EXPECT_EQ(b.castlingMasks[E4], ~0ull);
    // Square 60 is e8, the black king's.
    EXPECT_EQ(b.castlingRooks & ~b.castlingMasks[60], bits({A8, H8}));
}

TEST(BoardFromFEN, SideToMoveAndCounters) {
    // The side letter is case-sensitive: an upper-case W sets Black to move.
    Board upper = fromFEN("4k3/8/8/8/8/8/8/4K3 W - - 7 33");
    EXPECT_EQ(upper.sideToMove, BLACK);
    EXPECT_EQ(upper.fiftyMoveCount, 7);
    EXPECT_EQ(upper.fullMoveNumber, 33);
    // The two boards differ in their counters as well, so this also shows that the counters stay
    // out of the key.
    EXPECT_EQ(upper.key, fromFEN("4k3/8/8/8/8/8/8/4K3 w - - 0 1").key ^ ZobristTurnKey);
    // Missing counters read as a fresh game; digits are read as far as they go.
    Board short4 = fromFEN("4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(short4.fiftyMoveCount, 0);
    EXPECT_EQ(short4.fullMoveNumber, 1);
    Board digits = fromFEN("4k3/8/8/8/8/8/8/4K3 w - - 12abc x");
    EXPECT_EQ(digits.fiftyMoveCount, 12);
    // A field that is there but starts with no digit reads as 0, whereas a missing move number
    // reads as 1.
    EXPECT_EQ(digits.fullMoveNumber, 0);
    // Counters past any game are clamped, leaving room to count on without overflow.
    struct Counters {
        const char* fields;
        int halfmoves, fullmoves;
    } const counters[] = {
        {"3000000000 99999999999999", FEN_COUNTER_LIMIT, FEN_COUNTER_LIMIT},
        {"2147483647 2147483647", FEN_COUNTER_LIMIT, FEN_COUNTER_LIMIT},
        {"1000001 1000000", FEN_COUNTER_LIMIT, FEN_COUNTER_LIMIT},
        {"999999 150", 999999, 150},
        {"100 8849", 100, 8849},
    };
    // The first two rows go past or up to the largest 32-bit int, so the digits must not be
    // gathered in an int without a bound. The last two lie below the limit and must come through
    // unchanged.
    for (const Counters& c : counters) {
        Board huge = fromFEN((std::string("4k3/8/8/8/8/8/8/4K3 w - - ") + c.fields).c_str());
        EXPECT_EQ(huge.fiftyMoveCount, c.halfmoves) << c.fields;
        EXPECT_EQ(huge.fullMoveNumber, c.fullmoves) << c.fields;
    }
    // Leading blanks and runs of blanks separate like one; anything after six fields is ignored.
    Board spaced = fromFEN("   4k3/8/8/8/8/8/8/4K3   b  -   -  3   9 moves e1e2");
    EXPECT_EQ(spaced.sideToMove, BLACK);
    EXPECT_EQ(spaced.fullMoveNumber, 9);
    // Writing gives single blanks and only the six fields, whatever the spacing of the input.
    EXPECT_EQ(fenOf(spaced), "4k3/8/8/8/8/8/8/4K3 b - - 3 9");
}

TEST(BoardFromFEN, EnPassantFieldIsKeptOnlyWhenAPawnCanHavePassed) {
    struct Case {
        const char* fen;
        int enPassant;
    };
    // After e2e4 Black is to move and e3 is kept: it is empty, on the third rank, and the white
    // pawn stands just beyond it on e4. For White to move the rank is the sixth, where e6 is 4 + 8
    // * 5 = 44. A field that fails becomes -1, but the FEN as a whole is still accepted.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", E3},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 44},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", -1},   // wrong side
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq d3 0 1", -1},   // no pawn in front
        {"rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", -1}, // square occupied
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1", -1},   // wrong rank
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq i3 0 1", -1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e9 0 1", -1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e 0 1", -1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq 33 0 1", -1},
    };
    for (const Case& c : cases) {
        Board b = fromFEN(c.fen);
        EXPECT_EQ(b.enPassant, c.enPassant) << c.fen;
        expectConsistent(b, c.fen);
    }
    // The field e3 puts its file key into the key even though no black pawn can take.
    Board withField = fromFEN(cases[0].fen);
    Board without = fromFEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    // Index 4 is the e-file. The written FEN below keeps the field too, so reading it back gives
    // the same key.
    EXPECT_EQ(withField.key, without.key ^ ZobristEnpassKeys[4]);
    EXPECT_EQ(fenOf(withField), cases[0].fen);
}

TEST(BoardFromFEN, RejectsWhatTheEngineCannotHoldAndKeepsTheBoard) {
    // The two-queen entry fails by counting: the second queen needs a promoted pawn, but all eight
    // are still on the board. The last entry is one string, as the compiler joins the two adjacent
    // literals.
    const char* const bad[] = {
        "",
        "   ",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // nine squares in a rank
        "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // seven squares in a rank
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",       // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",     // unknown letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1",       // no white king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",       // two white kings
        "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",                              // side not to move in check
        "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",                               // pawn on the first rank
        "4k2p/8/8/8/8/8/8/4K3 w - - 0 1",                               // pawn on the last rank
        "4k3/8/8/8/8/8/PPPPPPPP/PNBQKBNR w - - 0 1",                    // nine pawns
        "4k3/8/8/8/8/8/PPPPPPPP/QQK5 w - - 0 1",                        // a queen beyond the pawns' promotions
        "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k1K5 w - - 0 1",                   // seventeen white pieces
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1111111111111111111111111111111111111111111111111111111111111111"
        "1111111111111111111111111111111111111111111111",                // a field longer than any FEN's
    };
    // The starting board has castling rights, an en passant square and counters other than the
    // defaults, so that clearing or resetting a part of it would be noticed.
    Board before = fromFEN("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 5 20");
    for (const char* fen : bad) {
        Board b = before;
        EXPECT_FALSE(boardFromFEN(b, fen, 0)) << fen;
        // Compares the record byte for byte, so reading must not touch the caller's board until
        // the whole FEN has been accepted.
        EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << fen;
    }
}

TEST(PrintBoard, DiagramAndFEN) {
    Board b = fromFEN("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    // Captures what is printed, since printBoard writes to standard output and returns nothing to
    // compare. The flush afterwards moves the text out of the stdio buffer.
    testing::internal::CaptureStdout();
    printBoard(b);
    std::fflush(stdout);
    std::string text = testing::internal::GetCapturedStdout();
    // Begins with the line break instead of ending with it, so the diagram opens with an empty
    // line and each rank follows its rule directly. A star marks the white pieces.
    const std::string line = "\n     |----|----|----|----|----|----|----|----|";
    const std::string expected =
        line + "\n   8 |  r |  n |  b |  q |  k |  b |  n |  r |" +
        line + "\n   7 |  p |  p |  p |  p |    |  p |  p |  p |" +
        line + "\n   6 |    |    |    |    |    |    |    |    |" +
        line + "\n   5 |    |    |    |    |  p |    |    |    |" +
        line + "\n   4 |    |    |    |    | *P |    |    |    |" +
        line + "\n   3 |    |    |    |    |    |    |    |    |" +
        line + "\n   2 | *P | *P | *P | *P |    | *P | *P | *P |" +
        line + "\n   1 | *R | *N | *B | *Q | *K | *B | *N | *R |" +
        line + "\n        A    B    C    D    E    F    G    H\n" +
        "\nrnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\n\n";
    EXPECT_EQ(text, expected);
}

// Every fixture position sets up consistently and reads back from its own FEN to the same record.
TEST(BoardFromFEN, FixturePositionsRoundTrip) {
    int positions = 0;
    for (const std::string& line : readTestDataLines("perft.epd")) {
        // A line without a semicolon is taken whole, as find then returns npos.
        std::string fen = line.substr(0, line.find(';'));
        Board b;
        ASSERT_TRUE(boardFromFEN(b, fen.c_str(), 0)) << fen;
        expectConsistent(b, fen);
        Board again;
        // The Chess960 flag is passed on because the FEN text does not carry it in every case:
        // without castling rights there are no file letters to tell it from.
        ASSERT_TRUE(boardFromFEN(again, fenOf(b).c_str(), b.isChess960)) << fenOf(b);
        EXPECT_EQ(std::memcmp(&again, &b, sizeof b), 0) << fen << " -> " << fenOf(b);
        positions++;
    }
    // Without this, a data file with no lines would pass without having tested anything.
    EXPECT_GT(positions, 0);
}

}  // namespace

TEST(SquaresAttackedBy, EverySquareWithAnAttackerAndNoOther) {
    const char* const fens[] = {
        START_FEN,
        "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3",
        "4k3/8/8/8/2p1n3/1Q4P1/5R2/4K3 b - - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/8/8/8/8/8/8/K6k w - - 0 1",
    };
    for (const char* fen : fens) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, fen, 0)) << fen;
        for (int by : {WHITE, BLACK}) {
            // The set built in one go is held against attackersOf, asked square by square with the
            // same occupancy, so the two ways of finding attacks check each other in both
            // directions.
            Bitboard attacked = squaresAttackedBy(board, by);
            for (int sq = 0; sq < 64; sq++)
                EXPECT_EQ(testBit(attacked, sq), attackersOf(board, sq, by, occupiedSquares(board)) != 0)
                    << fen << " colour " << by << " square " << sq;
        }
    }
    Board board;
    ASSERT_TRUE(boardFromFEN(board, "8/8/8/8/8/8/8/K6k w - - 0 1", 0));
    // The king on a1 reaches b1 (1), a2 (8) and b2 (9). In the corner, a shift that wrapped round
    // the edge would add squares on the h-file.
    EXPECT_EQ(squaresAttackedBy(board, WHITE), bits({1, 8, 9}));
}
