// The position command: the start position or a FEN, then the moves of the list.
#include <cstring>

#include "moves/makemove.h"
#include "moves/movegen.h"
#include "uci/answers.h"
#include "uci/command_loop.h"
#include "uci/line_words.h"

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

// Plays the legal move written as the word; returns false when none is.
bool playMoveWord(Board& b, Token word) {
    Move move = legalMoveOfToken(b, word);
    if (move == MOVE_NONE) return false;
    boundHistory(b);
    UndoRecord undo;
    applyMove(b, move, undo);
    return true;
}

// Plays the moves of the list in order. At a word that is no legal move the list stops: the
// position is the one before it, and the word is named.
void playMoveList(Board& b, const char* cursor) {
    for (Token word = nextToken(cursor); word.length; word = nextToken(cursor)) {
        if (!playMoveWord(b, word)) {
            answerWord("position moves ", word, " is not a legal move; the position is the one before it");
            return;
        }
        if (b.fiftyMoveCount == 0) b.historyLength = 0;
    }
}

// The words that can follow "position" and "position startpos": the forms, and nothing else.
void answerWordsOutOfPlace(const char* line) {
    const char* cursor = line + std::strlen("position");
    Token first = nextToken(cursor);
    if (!first.length) {
        answerWanted("position", "startpos, fen or moves", first);
        return;
    }
    if (!tokenIs(first, "startpos") && !tokenIs(first, "fen") && !tokenIs(first, "moves"))
        answerNotTaken("position", first);
    if (!tokenIs(first, "startpos")) return;
    Token second = nextToken(cursor);
    if (second.length && !tokenIs(second, "moves") && !tokenIs(second, "fen")) answerNotTaken("position startpos", second);
}

// The FEN text of a line, from after "fen " to " moves" or the end.
Token fenText(const char* fen) {
    const char* start = std::strlen(fen) > 4 ? fen + 4 : fen + std::strlen(fen);
    if (std::strncmp(start, "moves", 5) == 0) return {start, 0};
    const char* moves = std::strstr(start, " moves");
    return {start, moves ? static_cast<size_t>(moves - start) : std::strlen(start)};
}

}  // namespace

void positionCommand(CommandLoop& loop, const char* line) {
    answerWordsOutOfPlace(line);
    const char* fen = std::strstr(line, "fen");
    if (fen) {
        if (std::strlen(fen) < 4 || !boardFromFEN(loop.position, fen + 4, loop.settings.chess960)) {
            Token text = fenText(fen);
            if (text.length) answerWord("position fen ", text, " cannot be set up; the position stays as it was");
            else answerWanted("position fen", "a FEN", text);
            return;
        }
    } else if (std::strstr(line, "startpos")) {
        boardFromFEN(loop.position, START_FEN, loop.settings.chess960);
    }
    const char* moves = std::strstr(line, "moves");
    if (moves) playMoveList(loop.position, moves + 5);
}
