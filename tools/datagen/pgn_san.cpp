// Reading moves in standard algebraic notation: the text is split into its parts, then matched
// against the legal moves of the position.
#include "datagen/pgn_san.h"

#include <cstring>

#include "board/bitboard.h"
#include "moves/movegen.h"

namespace {

// The longest move text ("Qa1xb2+", "exd8=Q#") with room to spare.
constexpr size_t SAN_LENGTH_LIMIT = 15;

enum { NOT_CASTLING, KING_SIDE, QUEEN_SIDE };

struct SanParts {
    int castling = NOT_CASTLING;
    int type = PAWN;
    int fromFile = -1;  // -1: not given
    int fromRank = -1;
    int to = -1;
    int promotion = -1;  // the piece type a pawn becomes, -1 for none
};

int pieceOfLetter(char c) {
    switch (c) {
        case 'N': return KNIGHT;
        case 'B': return BISHOP;
        case 'R': return ROOK;
        case 'Q': return QUEEN;
        case 'K': return KING;
        default: return -1;
    }
}

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

int castlingSide(const char* text, size_t length) {
    if (length == 3 && (std::strncmp(text, "O-O", 3) == 0 || std::strncmp(text, "0-0", 3) == 0)) return KING_SIDE;
    if (length == 5 && (std::strncmp(text, "O-O-O", 5) == 0 || std::strncmp(text, "0-0-0", 5) == 0))
        return QUEEN_SIDE;
    return NOT_CASTLING;
}

// Splits the text, its check and mate marks already dropped; false when it is no move's text.
bool splitSAN(const char* text, size_t length, SanParts& parts) {
    parts.castling = castlingSide(text, length);
    if (parts.castling != NOT_CASTLING) return true;
    size_t begin = 0, end = length;
    if (end > 0 && pieceOfLetter(text[0]) >= 0) parts.type = pieceOfLetter(text[begin++]);
    if (parts.type == PAWN && end >= 3) {
        int promotion = pieceOfLetter(text[end - 1]);
        if (promotion >= KNIGHT && promotion <= QUEEN) {
            parts.promotion = promotion;
            end--;
            if (text[end - 1] == '=') end--;
        }
    }
    if (end < begin + 2 || !isFile(text[end - 2]) || !isRank(text[end - 1])) return false;
    parts.to = square(text[end - 1] - '1', text[end - 2] - 'a');
    end -= 2;
    if (end > begin && (text[end - 1] == 'x' || text[end - 1] == ':')) end--;
    // What is left tells the moving piece apart: its file, its rank, or both in that order.
    for (size_t i = begin; i < end; i++) {
        if (isFile(text[i]) && parts.fromFile < 0 && parts.fromRank < 0) parts.fromFile = text[i] - 'a';
        else if (isRank(text[i]) && parts.fromRank < 0) parts.fromRank = text[i] - '1';
        else return false;
    }
    // A pawn named without a file moves along its own.
    if (parts.type == PAWN && parts.fromFile < 0) parts.fromFile = fileOf(parts.to);
    return true;
}

bool moveFits(const Board& board, Move move, const SanParts& parts) {
    int from = fromSquare(move);
    if (parts.castling != NOT_CASTLING)
        return kindOf(move) == MOVE_CASTLE && (toSquare(move) > from) == (parts.castling == KING_SIDE);
    if (kindOf(move) == MOVE_CASTLE || toSquare(move) != parts.to) return false;
    if (pieceType(board.pieceAt[from]) != parts.type) return false;
    int promotion = kindOf(move) == MOVE_PROMOTION ? promotedType(move) : -1;
    if (promotion != parts.promotion) return false;
    if (parts.fromFile >= 0 && fileOf(from) != parts.fromFile) return false;
    return parts.fromRank < 0 || rankOf(from) == parts.fromRank;
}

}  // namespace

Move moveFromSAN(Board& board, const char* san) {
    size_t length = std::strlen(san);
    while (length > 0 && std::strchr("+#!?", san[length - 1])) length--;
    SanParts parts;
    if (length == 0 || length > SAN_LENGTH_LIMIT || !splitSAN(san, length, parts)) return MOVE_NONE;
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, legal, count);
    Move found = MOVE_NONE;
    for (int i = 0; i < count; i++) {
        if (!moveFits(board, legal[i], parts)) continue;
        if (found != MOVE_NONE) return MOVE_NONE;  // more than one move fits
        found = legal[i];
    }
    return found;
}
