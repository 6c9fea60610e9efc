/*
 * Converts moves to and from coordinate text; reading generates the legal moves and compares their
 * printed forms, so it accepts exactly the spelling moveToString writes.
 */
#include <cstring>

#include "board/bitboard.h"
#include "moves/move.h"
#include "moves/movegen.h"

void moveToString(Move move, char* buffer, int chess960) {
    int from = fromSquare(move), to = toSquare(move);
    // Standard chess shows the king's landing square instead of the rook's: e1h1 is written e1g1.
    if (!chess960 && kindOf(move) == MOVE_CASTLE) to = square(rankOf(from), from < to ? 6 : 2);
    buffer[0] = static_cast<char>('a' + fileOf(from));
    buffer[1] = static_cast<char>('1' + rankOf(from));
    buffer[2] = static_cast<char>('a' + fileOf(to));
    buffer[3] = static_cast<char>('1' + rankOf(to));
    int length = 4;
    // promotedType yields 1 to 4, selecting n, b, r or q.
    if (kindOf(move) == MOVE_PROMOTION) buffer[length++] = "pnbrqk"[promotedType(move)];
    buffer[length] = '\0';
}

Move legalMoveFromText(Board& board, const char* text) {
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, legal, count);
    for (int i = 0; i < count; i++) {
        char buffer[6];
        moveToString(legal[i], buffer, board.isChess960);
        if (std::strcmp(buffer, text) == 0) return legal[i];
    }
    return MOVE_NONE;
}
