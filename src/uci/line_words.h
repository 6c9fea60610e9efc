// The blank-separated words of a command line, read in place.
#pragma once

#include <cstddef>
#include <cstring>

#include "board/board.h"
#include "moves/movegen.h"

// One word of a line, read in place (the line is never copied, so a line is read whole however
// long it is).
struct Token {
    const char* text;
    size_t length;
};

// The next word at `cursor`, which moves past it; a token of length 0 at the end of the line.
inline Token nextToken(const char*& cursor) {
    while (*cursor == ' ') cursor++;
    const char* start = cursor;
    while (*cursor && *cursor != ' ') cursor++;
    return {start, static_cast<size_t>(cursor - start)};
}

// The legal move of `board` written as the word, or MOVE_NONE (also for a word too short or long
// to be a move).
inline Move legalMoveOfToken(Board& board, Token token) {
    if (token.length < 4 || token.length > 5) return MOVE_NONE;
    char text[6];
    std::memcpy(text, token.text, token.length);
    text[token.length] = '\0';
    return legalMoveFromText(board, text);
}

inline bool tokenIs(Token token, const char* word) {
    return token.length == std::strlen(word) && std::strncmp(token.text, word, token.length) == 0;
}
