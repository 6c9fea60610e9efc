// What the comment after a move in a PGN game says of it: the engine's score, as match managers
// write it ("+0.89/19 0.602s", "-1.20/9", "+M5/12"), a book move, or nothing of use.
#pragma once

#include <cstddef>

enum class CommentKind { NONE, SCORE, MATE, BOOK };

struct MoveComment {
    CommentKind kind = CommentKind::NONE;
    int value = 0;  // SCORE: centipawns; MATE: moves to mate, negative when mated; both the mover's
};

// Reads a comment's text (without its braces): a score is a signed number of pawns or M and a
// move count, then a slash and the depth; "book" marks a book move.
MoveComment readMoveComment(const char* text, size_t length);
