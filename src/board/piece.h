// Piece types, piece codes and their letters.
#pragma once

enum { PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5 };

// Piece code = 4 * type + colour; EMPTY decodes as type 6 and colour 2 (the scratch slots).
constexpr int EMPTY = 26;

constexpr int makePiece(int type, int colour) { return 4 * type + colour; }
constexpr int pieceType(int code) { return code >> 2; }
constexpr int pieceColour(int code) { return code & 3; }

extern const char* const PieceLabel[2];
