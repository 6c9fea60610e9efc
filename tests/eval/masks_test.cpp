// The geometric masks of the evaluation at the squares and edges that pin their definitions.
#include <gtest/gtest.h>

#include <string>

#include "board/bitboard.h"
#include "board/masks.h"

namespace {

// "e2 e3" -> the set of those squares.
Bitboard squares(const std::string& text) {
    Bitboard set = 0;
    // Each name takes three characters, so "e2 e3" is read at i = 0 and i = 3. Testing i + 1 keeps
    // the last name, which has no separator after it, and an empty text gives the empty set.
    for (size_t i = 0; i + 1 < text.size(); i += 3) set |= squareBit(square(text[i + 1] - '1', text[i] - 'a'));
    return set;
}

// The rank goes first into square() and both count from 0: "e2" becomes square(1, 4).
int at(const char* name) { return square(name[1] - '1', name[0] - 'a'); }

struct MaskCase {
    const char* what;
    Bitboard actual;
    Bitboard expected;
};

}  // namespace

// The rows fix what each mask counts in. Forward masks hold the starting square or rank itself,
// while passed-pawn and outpost masks begin one rank ahead, so a white pawn on h8 has nothing
// left. Connected squares lie beside and one rank behind. The king area reaches one rank back and
// two forward; on an edge file it moves inwards to stay three files wide, and ranks off the board
// are dropped.
TEST(EvaluationMasks, SquareSets) {
    const MaskCase cases[] = {
        {"forward file, white e2", ForwardFileMasks[WHITE][at("e2")], squares("e2 e3 e4 e5 e6 e7 e8")},
        {"forward file, black e2", ForwardFileMasks[BLACK][at("e2")], squares("e1 e2")},
        {"forward ranks, white from rank 1", ForwardRanksMasks[WHITE][0], ~0ull},
        {"forward ranks, black from rank 8", ForwardRanksMasks[BLACK][7], ~0ull},
        {"forward ranks, white from rank 8", ForwardRanksMasks[WHITE][7], Ranks[7]},
        {"forward ranks, black from rank 1", ForwardRanksMasks[BLACK][0], Ranks[0]},
        {"adjacent files of a", AdjacentFilesMasks[0], 0x0202020202020202ull},
        {"adjacent files of h", AdjacentFilesMasks[7], 0x4040404040404040ull},
        {"adjacent files of d", AdjacentFilesMasks[3], 0x1414141414141414ull},
        {"passed pawn, white a7", PassedPawnMasks[WHITE][at("a7")], squares("a8 b8")},
        {"passed pawn, white h8", PassedPawnMasks[WHITE][at("h8")], 0},
        {"passed pawn, black d2", PassedPawnMasks[BLACK][at("d2")], squares("c1 d1 e1")},
        {"outpost squares, white d5", OutpostSquareMasks[WHITE][at("d5")], squares("c6 c7 c8 e6 e7 e8")},
        {"outpost ranks, white", OutpostRanksMasks[WHITE], 0x0000FFFFFF000000ull},
        {"outpost ranks, black", OutpostRanksMasks[BLACK], 0x000000FFFFFF0000ull},
        {"connected, white e4", PawnConnectedMasks[WHITE][at("e4")], squares("d3 f3 d4 f4")},
        {"connected, white a2", PawnConnectedMasks[WHITE][at("a2")], squares("b1 b2")},
        {"connected, white e1", PawnConnectedMasks[WHITE][at("e1")], 0},
        {"connected, black e5", PawnConnectedMasks[BLACK][at("e5")], squares("d6 f6 d5 f5")},
        {"connected, black h8", PawnConnectedMasks[BLACK][at("h8")], 0},
        {"king area, white g1", KingAreaMasks[WHITE][at("g1")], squares("f1 g1 h1 f2 g2 h2 f3 g3 h3")},
        {"king area, white a1", KingAreaMasks[WHITE][at("a1")], squares("a1 b1 c1 a2 b2 c2 a3 b3 c3")},
        {"king area, white e8", KingAreaMasks[WHITE][at("e8")], squares("d7 e7 f7 d8 e8 f8")},
        {"king area, black e8", KingAreaMasks[BLACK][at("e8")], squares("d6 e6 f6 d7 e7 f7 d8 e8 f8")},
        {"king area, black h8", KingAreaMasks[BLACK][at("h8")], squares("f6 g6 h6 f7 g7 h7 f8 g8 h8")},
        {"king area, white d4", KingAreaMasks[WHITE][at("d4")], squares("c3 d3 e3 c4 d4 e4 c5 d5 e5 c6 d6 e6")},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// The set has one bit a file, bit 0 for the a-file, and the entry is the distance to the nearest
// set bit. File 4 with 0b00100001 is 4 away from file 0 and 1 away from file 5, so it gives 1. An
// empty set gives 0, the same as a pawn on the king's own file.
TEST(EvaluationMasks, KingPawnFileDistance) {
    struct Case {
        int file, fileSet, expected;
    };
    const Case cases[] = {
        {0, 0, 0}, {7, 0, 0}, {0, 0b10000000, 7}, {7, 0b00000001, 7}, {4, 0b00100001, 1},
        {3, 0b00001000, 0}, {3, 0b10000001, 3}, {4, 0b10000001, 3}, {6, 0b00000110, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KingPawnFileDistance[c.file][c.fileSet], c.expected) << "file " << c.file << " set " << c.fileSet;
}
