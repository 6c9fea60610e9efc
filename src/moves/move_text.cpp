#include "board/bitboard.h"
#include "moves/move.h"

void moveToString(Move move, char* buffer, int chess960) {
    int from = fromSquare(move), to = toSquare(move);
    if (!chess960 && kindOf(move) == MOVE_CASTLE) to = square(rankOf(from), from < to ? 6 : 2);
    buffer[0] = static_cast<char>('a' + fileOf(from));
    buffer[1] = static_cast<char>('1' + rankOf(from));
    buffer[2] = static_cast<char>('a' + fileOf(to));
    buffer[3] = static_cast<char>('1' + rankOf(to));
    int length = 4;
    if (kindOf(move) == MOVE_PROMOTION) buffer[length++] = "pnbrqk"[promotedType(move)];
    buffer[length] = '\0';
}
