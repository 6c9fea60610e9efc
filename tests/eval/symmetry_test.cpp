// The evaluation treats both colours alike: a position and its colour-flipped mirror score the
// same, and the pawn-king cache never changes a result.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/evaluate.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "support/test_data.h"

namespace {

// Ranks reversed, colours swapped, side to move swapped; castling and en passant follow.
std::string mirrorFEN(const std::string& fen) {
    // Splits at spaces; a run of several spaces yields no empty field, so field numbers stay
    // right.
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < fen.size()) {
        size_t end = fen.find(' ', start);
        if (end == std::string::npos) end = fen.size();
        if (end > start) fields.push_back(fen.substr(start, end - start));
        start = end + 1;
    }
    // The placement field must exist, as it is read without a check. The last rank has no slash
    // after it, and the search that finds none ends the loop.
    std::vector<std::string> ranks;
    start = 0;
    while (true) {
        size_t end = fields[0].find('/', start);
        ranks.push_back(fields[0].substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::string placement;
    // The test comes before the decrement, so the unsigned index stops after rank 0 without
    // wrapping. Swapping case leaves the digits for empty squares as they are.
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char& c : ranks[i]) c = std::isupper(c) ? std::tolower(c) : std::toupper(c);
        placement += ranks[i];
        if (i) placement += '/';
    }
    std::string side = fields.size() > 1 && fields[1] == "w" ? "b" : "w";
    // Files do not move in this mirror, so a castling letter only changes case, whether it names a
    // wing or a rook's file.
    std::string castling = fields.size() > 2 ? fields[2] : "-";
    if (castling != "-")
        for (char& c : castling) c = std::isupper(c) ? std::tolower(c) : std::toupper(c);
    std::string ep = fields.size() > 3 ? fields[3] : "-";
    // For d6 this gives '1' + ('8' - '6') = '3', hence d3.
    if (ep != "-" && ep.size() == 2) ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    // The move counters are reset and not copied, so the comparison relies on a score that does
    // not depend on them.
    return placement + " " + side + " " + castling + " " + ep + " 0 1";
}

std::vector<std::string> perftFENs() {
    std::vector<std::string> fens;
    for (const std::string& line : readTestDataLines("perft.epd")) {
        // Without a semicolon the position is the whole line, since substr accepts npos as its
        // length.
        const size_t cut = line.find(';');
        std::string fen = line.substr(0, cut);
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        if (!fen.empty()) fens.push_back(fen);
    }
    return fens;
}

// Judged by the letters of the third field alone: "HAha" names rook files and returns true at the
// H, while "KQkq" and "-" return false.
bool isChess960FEN(const std::string& fen) {
    const size_t first = fen.find(' '), second = fen.find(' ', first + 1), third = fen.find(' ', second + 1);
    const std::string castling = fen.substr(second + 1, third - second - 1);
    for (char c : castling)
        if (c != 'K' && c != 'Q' && c != 'k' && c != 'q' && c != '-') return true;
    return false;
}

// Separate tables keep the two positions from sharing a cache entry, so each side's score is
// computed on its own.
struct Tables {
    std::unique_ptr<PawnKingTable> original = std::make_unique<PawnKingTable>();
    std::unique_ptr<PawnKingTable> mirrored = std::make_unique<PawnKingTable>();
    void clear() {
        std::memset(original.get(), 0, sizeof(PawnKingTable));
        std::memset(mirrored.get(), 0, sizeof(PawnKingTable));
    }
};

// Scores the position and its mirror, cold and warm cache, and checks all four agree.
void expectSymmetric(const Board& board, Tables& tables) {
    char fen[128];
    boardToFEN(board, fen);
    const std::string mirrored = mirrorFEN(fen);
    Board flipped;
    // A failed assertion leaves only this helper; the caller goes on unless it asks for the
    // failure state itself.
    ASSERT_TRUE(boardFromFEN(flipped, mirrored.c_str(), board.isChess960)) << mirrored;

    // A key differs from its complement, so the lookup in this slot must miss and the next
    // evaluation computes the entry afresh. A zero would not do for a position whose key is zero.
    pawnKingSlot(*tables.original, board.pawnKingKey).key = ~board.pawnKingKey;
    pawnKingSlot(*tables.mirrored, flipped.pawnKingKey).key = ~flipped.pawnKingKey;
    // The order matters: both cold calls store their entries first, and the two later calls then
    // read them back.
    const int cold = evaluateBoard(board, *tables.original);
    const int coldMirror = evaluateBoard(flipped, *tables.mirrored);
    const int warm = evaluateBoard(board, *tables.original);
    const int warmMirror = evaluateBoard(flipped, *tables.mirrored);
    EXPECT_EQ(cold, coldMirror) << fen << "  vs  " << mirrored;
    EXPECT_EQ(cold, warm) << fen;
    EXPECT_EQ(coldMirror, warmMirror) << mirrored;
}

}  // namespace

TEST(EvaluationSymmetry, StartPositionScoresTheTempoForEitherSide) {
    Tables tables;
    tables.clear();
    Board board;
    ASSERT_TRUE(boardFromFEN(board, START_FEN, 0));
    // Everything but the tempo cancels in this position. The score is from the mover's side, so
    // Black to move below also gets 20 and not -20.
    EXPECT_EQ(evaluateBoard(board, *tables.original), 20);
    EXPECT_EQ(evaluateBoard(board, *tables.original), 20);
    ASSERT_TRUE(boardFromFEN(board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0));
    EXPECT_EQ(evaluateBoard(board, *tables.original), 20);
}

TEST(EvaluationSymmetry, MirroredFixturePositionsScoreAlike) {
    Tables tables;
    tables.clear();
    const std::vector<std::string> fens = perftFENs();
    // An empty fixture would otherwise let the loop pass without checking anything.
    ASSERT_FALSE(fens.empty());
    for (const std::string& fen : fens) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, fen.c_str(), isChess960FEN(fen))) << fen;
        expectSymmetric(board, tables);
    }
}

TEST(EvaluationSymmetry, MirroredRandomPlayPositionsScoreAlike) {
#if defined(MORVANE_SANITIZED)
    const int gamesPerFEN = 2, pliesPerGame = 30;
#else
    // At most 6 * 60 = 360 positions per FEN, each evaluated four times; the sanitized build stops
    // at 60.
    const int gamesPerFEN = 6, pliesPerGame = 60;
#endif
    Tables tables;
    tables.clear();
    // The generator's sequence is fixed by the C++ standard, and taking the remainder directly
    // avoids library-dependent distributions, so the same seed replays the same games.
    std::mt19937 random(20261222);
    for (const std::string& fen : perftFENs()) {
        for (int game = 0; game < gamesPerFEN; game++) {
            Board board;
            ASSERT_TRUE(boardFromFEN(board, fen.c_str(), isChess960FEN(fen)));
            for (int ply = 0; ply < pliesPerGame; ply++) {
                Move moves[MAX_MOVES];
                int count = 0;
                genAllLegalMoves(board, moves, count);
                // Mate or stalemate ends the game, and leaving here also prevents a remainder by
                // zero below.
                if (count == 0) break;
                UndoRecord undo;
                applyMove(board, moves[random() % count], undo);
                expectSymmetric(board, tables);
                // Stops at the first mismatch, before later plies can bury it in further reports.
                if (testing::Test::HasFailure()) return;
            }
        }
    }
}
