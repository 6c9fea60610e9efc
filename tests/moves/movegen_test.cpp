// Generation: the order of each family, the restrictions in check, castling, and the validity test.
#include <algorithm>

#include "moves_test_helpers.h"

namespace {

using Texts = std::vector<std::string>;

// Lists are compared as whole vectors, so the right moves in another order fail too. Promotions
// count as noisy even without a capture: b7b8q stands beside b7a8q in the first case, while
// castling closes the quiet list.
TEST(MoveGeneration, OrderOfBothFamilies) {
    struct Case {
        const char* fen;
        Texts noisy, quiet;
    };
    // Pawn captures go by square offset, not by file. From e4 (28) White lists d5 (+7) before f5
    // (+9); from e5 (36) Black lists f4 (-7) before d4 (-9). Single pushes of all pawns come
    // before the double pushes, as the last case shows with a2a3, b2b3, c2c3 and then a2a4.
    const Case cases[] = {
        {"r1b1k3/1P6/8/3pP3/8/2N5/8/R3K2R w KQ d6 0 1",
         {"e5d6", "b7b8q", "b7b8r", "b7b8b", "b7b8n", "b7a8q", "b7a8r", "b7a8b", "b7a8n",
          "b7c8q", "b7c8r", "b7c8b", "b7c8n", "c3d5", "a1a8"},
         {"e5e6", "c3b1", "c3d1", "c3a2", "c3e2", "c3a4", "c3e4", "c3b5", "a1b1", "a1c1", "a1d1",
          "a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "h1f1", "h1g1", "h1h2", "h1h3", "h1h4",
          "h1h5", "h1h6", "h1h7", "h1h8", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "e1c1", "e1g1"}},
        {"4k3/8/8/8/3Pp3/8/6p1/4K2N b - d3 0 1",
         {"e4d3", "g2g1q", "g2g1r", "g2g1b", "g2g1n", "g2h1q", "g2h1r", "g2h1b", "g2h1n"},
         {"e4e3", "e8d7", "e8e7", "e8f7", "e8d8", "e8f8"}},
        {"4k3/8/8/3n1n2/4P3/8/8/4K3 w - - 0 1",
         {"e4d5", "e4f5"},
         {"e4e5", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}},
        {"4k3/8/8/4p3/3N1N2/8/8/4K3 b - - 0 1",
         {"e5f4", "e5d4"},
         {"e5e4", "e8d7", "e8e7", "e8f7", "e8d8", "e8f8"}},
        {"4k3/8/8/8/8/8/PPP5/1K6 w - - 0 1",
         {},
         {"a2a3", "b2b3", "c2c3", "a2a4", "b2b4", "c2c4", "b1a1", "b1c1"}},
    };
    for (const Case& c : cases) {
        Board b = positionFrom(c.fen);
        // The 0 selects the ordinary castle text, the king's two-step e1g1 or e1c1, whereas the
        // move itself is encoded as king onto rook.
        EXPECT_EQ(asText(noisyMoves(b), 0), c.noisy) << c.fen;
        EXPECT_EQ(asText(quietMoves(b), 0), c.quiet) << c.fen;
    }
}

// Even the pseudo-legal lists shrink in check, but they are not fully legal: king steps onto
// attacked squares remain and are dropped only by the legal generator.
TEST(MoveGeneration, RestrictionsInCheck) {
    struct Case {
        const char* what;
        const char* fen;
        Texts noisy, quiet;
    };
    // In the double check the queen on h4 could take the rook on e1, yet it is left out because
    // the knight on b3 would still give check. The step a1b1 stays listed although that rook
    // covers b1. In the last case b2c3 is missing because the check comes from d1, not from the
    // knight.
    const Case cases[] = {
        {"knight check: only the king steps quietly", "4k3/8/8/8/8/1n6/P7/K7 w - - 0 1",
         {"a2b3"}, {"a1b1", "a1b2"}},
        {"double check: only the king", "4k3/8/8/8/7Q/1n6/8/K3r3 w - - 0 1",
         {}, {"a1b1", "a1a2", "a1b2"}},
        {"rook check at distance: blocks and king steps; the promotion push stays",
         "4k3/1P6/8/8/8/2N5/8/K5r1 w - - 0 1",
         {"b7b8q", "b7b8r", "b7b8b", "b7b8n"}, {"c3b1", "c3d1", "a1b1", "a1a2", "a1b2"}},
        {"only the checker is captured; the knight on c3 is left alone",
         "4k3/8/8/8/8/2n5/1PQ5/K2r4 w - - 0 1",
         {"c2d1"}, {"c2b1", "c2c1", "a1b1", "a1a2"}},
    };
    for (const Case& c : cases) {
        Board b = positionFrom(c.fen);
        EXPECT_EQ(asText(noisyMoves(b), 0), c.noisy) << c.what;
        EXPECT_EQ(asText(quietMoves(b), 0), c.quiet) << c.what;
    }
}

// Separates what the generator refuses from what only the legality test refuses. Attacks on
// squares the king crosses stop generation, while an attack on its final square is found later.
TEST(MoveGeneration, CastlingPathsAndAttackedSquares) {
    struct Case {
        const char* what;
        const char* fen;
        int chess960;
        // Under chess960 the castle is written as the king moving onto its own rook, so b1a1 means
        // king to c1 and rook to d1.
        const char* castle;
        bool generated, legal;
    };
    // On the queen side b1 must be empty, since the rook passes over it, but it may be attacked,
    // since the king stops on c1. With king b1 and rook a1, a piece on d1 blocks the rook's
    // target, and an attacked c1 gives a generated but illegal castle.
    const Case cases[] = {
        {"free king side", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0, "e1g1", true, true},
        {"f1 attacked: not generated", "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", 0, "e1g1", false, false},
        {"g1 attacked: generated, then illegal", "4k3/8/8/8/8/8/6r1/4K2R w K - 0 1", 0, "e1g1", true, false},
        {"b1 attacked: the king does not cross it", "4k3/8/8/8/8/8/1r6/R3K3 w Q - 0 1", 0,
         "e1c1", true, true},
        {"d1 attacked on the queen side", "4k3/8/8/8/8/8/3r4/R3K3 w Q - 0 1", 0, "e1c1", false, false},
        {"blocked by a knight on b1", "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", 0, "e1c1", false, false},
        {"king b1 with rook a1", "1k6/8/8/8/8/8/8/RK6 w A - 0 1", 1, "b1a1", true, true},
        {"king b1 with rook a1, c1 attacked", "1kr5/8/8/8/8/8/8/RK6 w A - 0 1", 1, "b1a1", true, false},
        {"king b1 with rook a1, d1 taken", "1k6/8/8/8/8/8/8/RK1N4 w A - 0 1", 1, "b1a1", false, false},
        {"in check: never", "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", 0, "e1g1", false, false},
        {"black queen side", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", 0, "e8c8", true, true},
    };
    for (const Case& c : cases) {
        Board b = positionFrom(c.fen, c.chess960);
        std::vector<Move> quiet = quietMoves(b);
        auto found = std::find_if(quiet.begin(), quiet.end(),
                                  [&](Move m) { return moveText(m, b.isChess960) == c.castle; });
        // The text does not tell the kind of move, so a matching string counts only when the move
        // is really encoded as a castle.
        bool generated = found != quiet.end() && kindOf(*found) == MOVE_CASTLE;
        EXPECT_EQ(generated, c.generated) << c.what;
        Texts legal = asText(legalMoves(b), b.isChess960);
        // A count of exactly one also catches a castle listed twice.
        EXPECT_EQ(std::count(legal.begin(), legal.end(), c.castle) == 1, c.legal) << c.what;
        // The validity test has to accept whatever was generated, including the castle to an
        // attacked g1, because it judges pseudo-legality only.
        if (generated) {
            EXPECT_EQ(moveIsPseudoLegal(b, *found), 1) << c.what;
        }
    }
}

TEST(MoveGeneration, LegalListOfMateAndStalemateIsEmpty) {
    const char* const fens[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                  // stalemated
    };
    for (const char* fen : fens) {
        Board b = positionFrom(fen);
        Move list[MAX_MOVES];
        // Starts the list with one dummy entry. The generator appends at count, so with no legal
        // moves both the count and this entry must stay as they were.
        list[0] = makeMove(1, 2);
        int count = 1;
        genAllLegalMoves(b, list, count);
        EXPECT_EQ(count, 1) << fen;
        EXPECT_EQ(list[0], makeMove(1, 2));
    }
    // Legal generation takes a board it may modify, so a copy shows that it is handed back
    // unchanged. The 20 moves are 16 pawn moves and 4 knight moves.
    Board start = positionFrom(START_FEN);
    Board before = start;
    EXPECT_EQ(legalMoves(start).size(), 20u);
    EXPECT_TRUE(sameBoard(start, before));
}

TEST(PseudoLegality, RejectedMoves) {
    struct Case {
        const char* what;
        const char* fen;
        Move move;
    };
    // Squares run from a1 = 0 to h8 = 63, rank times 8 plus file, so 12 to 28 is e2e4 and 6 to 21
    // is g1f3. Many cases spoil one property of a move that would otherwise be fine: g1f3 with
    // promotion bits set, or e5 takes f6 en passant when the square is d6.
    const Case cases[] = {
        {"no move", START_FEN, MOVE_NONE},
        {"null move", START_FEN, MOVE_NULL},
        {"empty from-square", START_FEN, makeMove(28, 36)},
        {"enemy piece", START_FEN, makeMove(52, 44)},
        {"promotion bits on a normal knight move", START_FEN, static_cast<Move>(makeMove(6, 21) | 0xC000)},
        {"knight as a castle", START_FEN, makeMove(6, 21, MOVE_CASTLE)},
        {"knight onto its own pawn", START_FEN, makeMove(6, 12)},
        {"bishop through a pawn", START_FEN, makeMove(2, 20)},
        {"promotion to the seventh rank", "4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", makePromotion(44, 52, QUEEN)},
        {"pawn normal move onto the last rank", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", makeMove(49, 57)},
        {"double push through a piece", "rnbqkbnr/pppppppp/8/8/8/4N3/PPPPPPPP/R1BQKB1R w KQkq - 0 1", makeMove(12, 28)},
        {"double push onto a piece", "rnbqkbnr/pppppppp/8/8/4N3/8/PPPPPPPP/R1BQKB1R w KQkq - 0 1", makeMove(12, 28)},
        {"double push from the third rank", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", makeMove(20, 36)},
        {"pawn capture of an empty square", START_FEN, makeMove(12, 21)},
        {"en passant without a square", START_FEN, makeMove(12, 21, MOVE_ENPASSANT)},
        {"en passant onto the wrong square", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", makeMove(36, 45, MOVE_ENPASSANT)},
        {"pawn as a castle", START_FEN, makeMove(12, 20, MOVE_CASTLE)},
        {"castle in check", "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", makeMove(4, 7, MOVE_CASTLE)},
        {"castle with a lost right", "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", makeMove(4, 7, MOVE_CASTLE)},
        {"castle through an attacked square", "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", makeMove(4, 7, MOVE_CASTLE)},
        {"castle with promotion bits", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", static_cast<Move>(makeMove(4, 7, MOVE_CASTLE) | 0x4000)},
        {"king two steps as a normal move", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", makeMove(4, 6)},
        {"king as en passant", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", makeMove(4, 12, MOVE_ENPASSANT)},
    };
    for (const Case& c : cases) {
        Board b = positionFrom(c.fen);
        EXPECT_EQ(moveIsPseudoLegal(b, c.move), 0) << c.what;
    }
}

// Along random games, every 16-bit value is accepted exactly when a generator produces it (out of
// check; in check the test also accepts moves the restricted generators leave out).
TEST(PseudoLegality, AgreesWithTheGeneratorsOnEveryEncoding) {
#if defined(MORVANE_SANITIZED)
    // Each ply tests all 65536 encodings, so this means at most 80 positions and about 5 million
    // calls, against 1440 positions and about 94 million in the other branch.
    const int games = 4, plies = 20;
#else
    const int games = 24, plies = 60;
#endif
    std::vector<std::string> fens = readFixtureFENs();
    // Stops here on an empty fixture, because the loop below picks an index from this list.
    ASSERT_FALSE(fens.empty());
    TestRandom random{77};
    for (int game = 0; game < games; game++) {
        Board b = positionFrom(fens[random.below(static_cast<int>(fens.size()))].c_str());
        for (int ply = 0; ply < plies; ply++) {
            // One flag per possible encoding, indexed by the move's raw 16-bit value.
            std::vector<bool> generated(65536, false);
            for (Move m : noisyMoves(b)) generated[m] = true;
            for (Move m : quietMoves(b)) generated[m] = true;
            for (int m = 0; m < 65536; m++) {
                int accepted = moveIsPseudoLegal(b, static_cast<Move>(m));
                if (generated[m]) {
                    ASSERT_EQ(accepted, 1) << fenOf(b) << " " << moveText(static_cast<Move>(m), 1);
                } else if (!b.checkers) {
                    ASSERT_EQ(accepted, 0) << fenOf(b) << " " << std::hex << m;
                }
            }
            std::vector<Move> legal = legalMoves(b);
            // Mate or stalemate ends the game early; there is no move to pick from an empty list.
            if (legal.empty()) break;
            UndoRecord undo;
            applyMove(b, legal[random.below(static_cast<int>(legal.size()))], undo);
            // The game is never taken back, so the undo record goes unread and the keys of earlier
            // plies can be dropped.
            b.historyLength = 0;
        }
    }
}

}  // namespace
