#include <cstring>

#include "moves/makemove.h"
#include "moves/movegen.h"
#include "uci/command_loop.h"

namespace {

// Room kept in the key history for the deepest search line below the bound.
constexpr int POSITION_HISTORY_LIMIT = KEY_HISTORY_SIZE - 128 - 16;

// Keeps only the most recent keys once a long run of reversible moves fills the history.
void boundHistory(Board& b) {
    if (b.historyLength < POSITION_HISTORY_LIMIT) return;
    int drop = b.historyLength - POSITION_HISTORY_LIMIT + 1;
    std::memmove(b.keyHistory, b.keyHistory + drop, (b.historyLength - drop) * sizeof(uint64_t));
    b.historyLength -= drop;
}

// Plays the legal move whose text equals the token; returns false when none does.
bool playMoveText(Board& b, const char* token) {
    Move move = legalMoveFromText(b, token);
    if (move == MOVE_NONE) return false;
    boundHistory(b);
    UndoRecord undo;
    applyMove(b, move, undo);
    return true;
}

void playMoveList(Board& b, const char* p) {
    while (*p == ' ') p++;
    while (*p) {
        char token[6];
        int length = 0;
        while (length < 4 && p[length]) length++;
        if (length < 4) return;  // a short token at the end of the line
        if (p[4] && p[4] != ' ') length = 5;
        std::memcpy(token, p, length);
        token[length] = '\0';
        p += length;
        playMoveText(b, token);
        if (b.fiftyMoveCount == 0) b.historyLength = 0;
        while (*p == ' ') p++;
    }
}

}  // namespace

void positionCommand(CommandLoop& loop, const char* line) {
    const char* fen = std::strstr(line, "fen");
    if (fen) {
        if (std::strlen(fen) < 4 || !boardFromFEN(loop.position, fen + 4, loop.settings.chess960)) return;
    } else if (std::strstr(line, "startpos")) {
        boardFromFEN(loop.position, START_FEN, loop.settings.chess960);
    }
    const char* moves = std::strstr(line, "moves");
    if (moves && std::strlen(moves) > 6) playMoveList(loop.position, moves + 6);
}
