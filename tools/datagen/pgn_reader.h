// Games of a PGN file as match managers write them, read one at a time: the tags the import
// needs, and the moves with what their comments say. Variations, glyphs, marks and other
// comments are passed over; whatever is not PGN marks the game damaged and reading goes on at
// the next game's tags. Any byte sequence is read in bounded memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "datagen/pgn_comment.h"

constexpr size_t PGN_SAN_CAPACITY = 16;
// Longer games than any played; a game beyond it is taken for damaged.
constexpr size_t PGN_PLY_LIMIT = 20000;

struct PgnMove {
    char san[PGN_SAN_CAPACITY];  // as written, check and mate marks included
    MoveComment comment;         // from the first comment after the move that says something
};

struct PgnGame {
    std::string fen, variant, result, termination;  // those tags' values, "" when absent
    std::string marker;  // the game's termination marker ("1-0", "0-1", "1/2-1/2", "*"), "" when missing
    std::vector<PgnMove> moves;
    bool damaged = false;  // something in it is not PGN, or it is cut off before its marker
};

struct PgnReader {
    std::FILE* file = nullptr;
    std::vector<unsigned char> buffer;
    size_t begin = 0, end = 0;  // the bytes of the buffer not yet read
    bool lineStart = true;      // nothing but blanks so far on this line
    bool readFailed = false;    // a read error, which ends the input
};

// A reader of `file` from where it stands; the file stays the caller's.
void openPgnReader(PgnReader& reader, std::FILE* file);

// Whether the input not yet read begins with these bytes (a file's signature, before any game).
bool pgnInputStartsWith(PgnReader& reader, const char* bytes, size_t length);

// Reads the next game; false at the end of the input, when no game is left.
bool readPgnGame(PgnReader& reader, PgnGame& game);
