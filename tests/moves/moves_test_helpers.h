// Shared helpers of the move tests: positions from FEN, move lists as text, random games.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "support/test_random.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

// A bad FEN is reported as a failure but does not stop the caller, because the fatal ASSERT form
// cannot be used in a function that returns a value.
inline Board positionFrom(const char* fen, int chess960 = 0) {
    Board b;
    EXPECT_TRUE(boardFromFEN(b, fen, chess960)) << fen;
    return b;
}

inline std::string moveText(Move move, int chess960) {
    // Room for the longest text, a promotion such as b7b8q, plus the terminator.
    char text[6];
    moveToString(move, text, chess960);
    return text;
}

inline std::vector<std::string> listText(const Move* list, int count, int chess960) {
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) out.push_back(moveText(list[i], chess960));
    return out;
}

inline std::vector<Move> noisyMoves(const Board& b) {
    Move list[MAX_MOVES];
    // The generators append at count, so it must start at zero.
    int count = 0;
    genAllNoisyMoves(b, list, count);
    return std::vector<Move>(list, list + count);
}

inline std::vector<Move> quietMoves(const Board& b) {
    Move list[MAX_MOVES];
    int count = 0;
    genAllQuietMoves(b, list, count);
    return std::vector<Move>(list, list + count);
}

// Needs a mutable board, unlike the two helpers above.
inline std::vector<Move> legalMoves(Board& b) {
    Move list[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(b, list, count);
    return std::vector<Move>(list, list + count);
}

inline std::vector<std::string> asText(const std::vector<Move>& moves, int chess960) {
    return listText(moves.data(), static_cast<int>(moves.size()), chess960);
}

inline std::string fenOf(const Board& b) {
    // The placement field takes at most 71 characters, 64 squares and 7 slashes, which leaves
    // ample room for the other fields.
    char text[128];
    boardToFEN(b, text);
    return text;
}

// The whole record up to the history, and the history's valid entries.
inline bool sameBoard(const Board& a, const Board& b) {
    // Compares raw bytes, padding included; a field declared after keyHistory would not be
    // covered.
    if (std::memcmp(&a, &b, offsetof(Board, keyHistory)) != 0) return false;
    // Keys beyond historyLength are leftovers of moves taken back and must not count as a
    // difference.
    return std::memcmp(a.keyHistory, b.keyHistory, sizeof(uint64_t) * a.historyLength) == 0;
}

// The perft fixture as (FEN, depth, count) entries.
struct PerftEntry {
    std::string fen;
    int depth;
    uint64_t count;
};

std::vector<PerftEntry> readPerftFixture();
std::vector<std::string> readFixtureFENs();
