// The position record: set-up from FEN, the FEN and the diagram written back.
#include "board/board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/psqt.h"
#include "board/zobrist.h"

// Indexed by colour, then by piece type in PAWN to KING order. pieceFromLetter searches it to read
// a FEN and boardToFEN indexes it to write one, so the letter order must follow the type enum.
const char* const PieceLabel[2] = {"PNBRQK", "pnbrqk"};
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

namespace {

constexpr int FEN_FIELDS = 6;
// Longest FEN text: 71 placement characters, 16 castling letters and two 10-digit counters fit.
constexpr int FEN_TEXT_SIZE = 128;
// Must hold the longest legal placement field: 64 piece letters and 7 slashes make 71 characters.
constexpr int MAX_FIELD_LENGTH = 96;
// Beyond these counts a position no longer fits the 256-move lists.
constexpr int MAX_PIECES_PER_SIDE = 16;
constexpr int MAX_PAWNS_PER_SIDE = 8;

// The fields as terminated strings in FEN order: placement, side to move, castling, en passant,
// halfmove clock, full move number. Only the first count entries are filled.
struct FenFields {
    char text[FEN_FIELDS][MAX_FIELD_LENGTH + 1];
    int count;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits at runs of blanks; fields past the sixth are ignored. Fails on an over-long field.
bool splitFields(const char* fen, FenFields& fields) {
    fields.count = 0;
    const char* p = fen;
    while (fields.count < FEN_FIELDS) {
        while (isBlank(*p)) p++;
        // Tested after the blanks are skipped, so trailing blanks do not add an empty field. A
        // line break ends the FEN just as the terminator does.
        if (*p == '\0' || *p == '\n' || *p == '\r') break;
        int length = 0;
        while (*p && !isBlank(*p) && *p != '\n' && *p != '\r') {
            if (length == MAX_FIELD_LENGTH) return false;
            fields.text[fields.count][length++] = *p++;
        }
        fields.text[fields.count][length] = '\0';
        fields.count++;
    }
    return true;
}

// Leading decimal digits, as atoi reads them, saturated instead of overflowing.
int leadingNumber(const char* s) {
    long long value = 0;
    for (; *s >= '0' && *s <= '9'; s++) {
        value = value * 10 + (*s - '0');
        // Clamping after every digit keeps the next multiplication by ten well inside 64 bits,
        // however long the digit run is.
        if (value > 2147483647LL) value = 2147483647LL;
    }
    return static_cast<int>(value);
}

// Keeps the mailbox, both bitboards, both keys and the running score in step. It only adds, so the
// square must be empty beforehand. Black's PSQT entries are already negated, so the sum is white
// minus black.
void putPiece(Board& b, int code, int sq) {
    b.pieceAt[sq] = static_cast<uint8_t>(code);
    b.byColour[pieceColour(code)] |= squareBit(sq);
    b.byType[pieceType(code)] |= squareBit(sq);
    b.key ^= ZobristKeys[code][sq];
    if (pieceType(code) == PAWN || pieceType(code) == KING) b.pawnKingKey ^= ZobristKeys[code][sq];
    b.psqtScore += PSQT[code][sq];
}

// Returns EMPTY for an unknown letter, which cannot clash with a real piece, whose codes end at 21
// (4 * 5 + 1).
int pieceFromLetter(char c) {
    for (int colour = 0; colour < 2; colour++)
        for (int type = PAWN; type <= KING; type++)
            if (PieceLabel[colour][type] == c) return makePiece(type, colour);
    return EMPTY;
}

// Eight ranks of eight squares, from a8 down; anything else is rejected.
bool readPlacement(Board& b, const char* field) {
    // For the rank "4P3" the file goes from 0 to 4, the pawn lands on the e-file, and 5 + 3 ends
    // at the required 8.
    int rank = 7, file = 0;
    for (const char* p = field; *p; p++) {
        if (*p == '/') {
            // A slash is valid only after a full rank, and none may follow the first rank, so rank
            // never drops below 0.
            if (file != 8 || rank == 0) return false;
            rank--;
            file = 0;
        } else if (*p >= '1' && *p <= '8') {
            file += *p - '0';
            if (file > 8) return false;
        } else {
            int code = pieceFromLetter(*p);
            // The file test comes before putPiece, so a ninth piece on a rank cannot spill onto
            // the next one.
            if (code == EMPTY || file > 7) return false;
            putPiece(b, code, square(rank, file++));
        }
    }
    return rank == 0 && file == 8;
}

// Pieces beyond the starting set must be promoted pawns: this keeps every position within the
// move-list size, as in real games.
int promotedPieces(const Board& b, int colour) {
    static const int startCount[6] = {8, 2, 2, 2, 1, 1};
    int promoted = 0;
    for (int type = KNIGHT; type <= QUEEN; type++) {
        // Only a surplus counts: three queens give 2, while a missing rook gives -1 and must not
        // offset them.
        int extra = popcount(piecesOf(b, colour, type)) - startCount[type];
        if (extra > 0) promoted += extra;
    }
    return promoted;
}

bool positionFits(const Board& b) {
    for (int colour = 0; colour < 2; colour++) {
        // Exactly one king per side is a precondition of kingSquare, which takes the lowest bit of
        // the king set. The check therefore has to pass before any attack or castling code runs.
        if (popcount(piecesOf(b, colour, KING)) != 1) return false;
        if (popcount(b.byColour[colour]) > MAX_PIECES_PER_SIDE) return false;
        int pawns = popcount(piecesOf(b, colour, PAWN));
        // Each promotion uses up a pawn. With 7 pawns left one extra piece is allowed, so 7 pawns
        // and three queens are rejected.
        if (pawns > MAX_PAWNS_PER_SIDE || promotedPieces(b, colour) > MAX_PAWNS_PER_SIDE - pawns) return false;
    }
    return (b.byType[PAWN] & (Ranks[0] | Ranks[7])) == 0;
}

void readCastling(Board& b, const char* field) {
    // Only rooks on their own back rank can carry a right, so a letter without a matching rook
    // picks nothing.
    Bitboard whiteRooks = piecesOf(b, WHITE, ROOK) & Ranks[0];
    Bitboard blackRooks = piecesOf(b, BLACK, ROOK) & Ranks[7];
    for (const char* p = field; *p; p++) {
        Bitboard pick = 0;
        char c = *p;
        // K and k take the rook nearest the h-file, Q and q the one nearest the a-file. The
        // letters A to H name the rook's file directly.
        if (c == 'K' && whiteRooks) pick = squareBit(msb(whiteRooks));
        else if (c == 'Q' && whiteRooks) pick = squareBit(lsb(whiteRooks));
        else if (c == 'k' && blackRooks) pick = squareBit(msb(blackRooks));
        else if (c == 'q' && blackRooks) pick = squareBit(lsb(blackRooks));
        else if (c >= 'A' && c <= 'H') pick = whiteRooks & squareBit(square(0, c - 'A'));
        else if (c >= 'a' && c <= 'h') pick = blackRooks & squareBit(square(7, c - 'a'));
        b.castlingRooks ^= pick;
    }
    // A right only means something with the king on its own back rank.
    if (!(piecesOf(b, WHITE, KING) & Ranks[0])) b.castlingRooks &= ~Ranks[0];
    if (!(piecesOf(b, BLACK, KING) & Ranks[7])) b.castlingRooks &= ~Ranks[7];
}

// ANDing castlingRooks with a square's entry drops the rights tied to that square. With a right on
// h1, the h1 entry clears that bit alone, while the white king's square clears the whole first
// rank. It must run after readCastling has settled the rights.
void computeCastlingMasks(Board& b) {
    int whiteKing = kingSquare(b, WHITE), blackKing = kingSquare(b, BLACK);
    for (int sq = 0; sq < 64; sq++) {
        Bitboard mask = ~0ull;
        if (testBit(b.castlingRooks, sq)) mask = clearBit(mask, sq);
        if (sq == whiteKing) mask &= ~Ranks[0];
        if (sq == blackKing) mask &= ~Ranks[7];
        b.castlingMasks[sq] = mask;
    }
}

// The en-passant square is kept only when a pawn can just have passed over it.
int readEnPassant(const Board& b, const char* field) {
    if (field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8') return -1;
    int sq = square(field[1] - '1', field[0] - 'a');
    int us = b.sideToMove, them = 1 - us;
    int expectedRank = us == WHITE ? 5 : 2;
    int pawnSq = us == WHITE ? sq - 8 : sq + 8;
    // With white to move, e6 is square 44 and the black pawn must stand on e5, square 36. The rank
    // test must precede the pieceAt lookup below, since pawnSq can lie off the board for other
    // ranks.
    if (rankOf(sq) != expectedRank || b.pieceAt[sq] != EMPTY) return -1;
    if (b.pieceAt[pawnSq] != makePiece(PAWN, them)) return -1;
    return sq;
}

}  // namespace

bool boardFromFEN(Board& board, const char* fen, int chess960) {
    FenFields fields;
    if (!splitFields(fen, fields) || fields.count < 4) return false;

    // Everything is built in a local copy and assigned at the end, so a rejected FEN leaves the
    // caller's board as it was. The Zobrist, piece-square and attack tables must be filled before
    // this runs.
    Board b;
    std::memset(&b, 0, sizeof b);
    // Zero is the code of a white pawn, so cleared squares need EMPTY written explicitly.
    std::memset(b.pieceAt, EMPTY, sizeof b.pieceAt);
    if (!readPlacement(b, fields.text[0]) || !positionFits(b)) return false;

    b.sideToMove = fields.text[1][0] == 'w' ? WHITE : BLACK;
    if (b.sideToMove == BLACK) b.key ^= ZobristTurnKey;
    int us = b.sideToMove, them = 1 - us;
    Bitboard occupied = occupiedSquares(b);
    // The side to move could capture the king here, so the position is refused.
    if (attackersOf(b, kingSquare(b, them), us, occupied)) return false;

    readCastling(b, fields.text[2]);
    computeCastlingMasks(b);
    // Hashes one key per rook that still holds a right, so this waits until readCastling has
    // removed the invalid ones.
    for (Bitboard rooks = b.castlingRooks; rooks;) b.key ^= ZobristCastleKeys[popLsb(rooks)];

    b.enPassant = readEnPassant(b, fields.text[3]);
    if (b.enPassant != -1) b.key ^= ZobristEnpassKeys[fileOf(b.enPassant)];

    // Both counters are optional: a four-field FEN gets 0 and 1.
    b.fiftyMoveCount = fields.count > 4 ? std::min(leadingNumber(fields.text[4]), FEN_COUNTER_LIMIT) : 0;
    b.fullMoveNumber = fields.count > 5 ? std::min(leadingNumber(fields.text[5]), FEN_COUNTER_LIMIT) : 1;
    b.historyLength = 0;
    b.checkers = attackersOf(b, kingSquare(b, us), them, occupied);
    // The mask covers every square except the four corners, so a castling rook on b1, for
    // instance, turns Chess960 on even when the caller did not ask for it.
    b.isChess960 = (chess960 || (b.castlingRooks & 0x7EFFFFFFFFFFFF7Eull)) ? 1 : 0;
    board = b;
    return true;
}

void boardToFEN(const Board& b, char* out) {
    char* p = out;
    for (int rank = 7; rank >= 0; rank--) {
        int emptyRun = 0;
        for (int file = 0; file < 8; file++) {
            int code = b.pieceAt[square(rank, file)];
            if (code == EMPTY) {
                emptyRun++;
                continue;
            }
            // A pending run of empty squares has to be written before the piece that ends it; the
            // same is done once more at the end of the rank.
            if (emptyRun) *p++ = static_cast<char>('0' + emptyRun);
            emptyRun = 0;
            *p++ = PieceLabel[pieceColour(code)][pieceType(code)];
        }
        if (emptyRun) *p++ = static_cast<char>('0' + emptyRun);
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = b.sideToMove == WHITE ? 'w' : 'b';
    *p++ = ' ';
    const char* castlingStart = p;
    for (int colour = 0; colour < 2; colour++) {
        Bitboard rooks = b.castlingRooks & b.byColour[colour];
        while (rooks) {
            // Taking the highest square first puts the h-side rook before the a-side one, which
            // gives the usual KQkq order.
            int sq = msb(rooks);
            rooks = clearBit(rooks, sq);
            char letter = 0;
            // Chess960 rights are written as rook files, such as HAha, which readCastling accepts
            // as well.
            if (b.isChess960) letter = static_cast<char>('A' + fileOf(sq));
            else if (fileOf(sq) == 7) letter = 'K';
            else if (fileOf(sq) == 0) letter = 'Q';
            if (letter) *p++ = colour == WHITE ? letter : static_cast<char>(letter - 'A' + 'a');
        }
    }
    if (p == castlingStart) *p++ = '-';
    char ep[3] = "-";
    if (b.enPassant != -1) {
        ep[0] = static_cast<char>('a' + fileOf(b.enPassant));
        ep[1] = static_cast<char>('1' + rankOf(b.enPassant));
        ep[2] = '\0';
    }
    // The size passed is what remains of the 128 bytes, so out must really be that large.
    std::snprintf(p, static_cast<size_t>(out + FEN_TEXT_SIZE - p), " %s %d %d", ep, b.fiftyMoveCount, b.fullMoveNumber);
}

void printBoard(const Board& b) {
    static const char* const separator = "\n     |----|----|----|----|----|----|----|----|";
    for (int rank = 7; rank >= 0; rank--) {
        std::printf("%s\n", separator);
        std::printf("   %d ", rank + 1);
        for (int file = 0; file < 8; file++) {
            int code = b.pieceAt[square(rank, file)];
            if (code == EMPTY) std::printf("|    ");
            else if (pieceColour(code) == WHITE) std::printf("| *%c ", PieceLabel[WHITE][pieceType(code)]);
            else std::printf("|  %c ", PieceLabel[BLACK][pieceType(code)]);
        }
        std::printf("|");
    }
    std::printf("%s", separator);
    std::printf("\n        A    B    C    D    E    F    G    H\n");
    char fen[FEN_TEXT_SIZE];
    boardToFEN(b, fen);
    std::printf("\n%s\n\n", fen);
}

// Squares holding pieces of the same side count when they are defended. Rays stop at the first
// piece of either colour, the enemy king included, so squares hidden behind that king are not
// marked by that ray.
Bitboard squaresAttackedBy(const Board& b, int by) {
    const Bitboard occupied = occupiedSquares(b);
    Bitboard attacked = kingAttacks(kingSquare(b, by));
    for (Bitboard pawns = piecesOf(b, by, PAWN); pawns;) attacked |= pawnAttacks(by, popLsb(pawns));
    for (Bitboard knights = piecesOf(b, by, KNIGHT); knights;) attacked |= knightAttacks(popLsb(knights));
    // Queens belong to this set and to the straight one below, so their attacks are the union of
    // both passes.
    const Bitboard diagonal = b.byColour[by] & (b.byType[BISHOP] | b.byType[QUEEN]);
    for (Bitboard sliders = diagonal; sliders;) attacked |= bishopAttacks(popLsb(sliders), occupied);
    const Bitboard straight = b.byColour[by] & (b.byType[ROOK] | b.byType[QUEEN]);
    for (Bitboard sliders = straight; sliders;) attacked |= rookAttacks(popLsb(sliders), occupied);
    return attacked;
}
