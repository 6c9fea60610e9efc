// Packing positions into training records and back.
#include "training/training_record.h"

#include <algorithm>
#include <cstring>

#include "board/bitboard.h"

namespace {

// Indexed [colour][type] in the order PAWN .. KING; the seventh char holds the string's
// terminator.
constexpr char PieceLetters[2][7] = {"PNBRQK", "pnbrqk"};

// Writes the castling field at `out` without a terminator and returns its length, 1 to 16
// characters, since each colour has eight file bits.
int castlingLetters(const TrainingRecord& record, const int kingFile[2], char* out) {
    int n = 0;
    // Standard letters only where they cannot be misread: king on e, rooks on a and h.
    bool standard = true;
    // 0x7E masks files b to g. Bits 0x81 with the king on e keep the standard letters; 0x82 leaves
    // 0x02, and one such colour switches both colours to file letters.
    for (int colour = WHITE; colour <= BLACK; colour++)
        if (record.castlingFiles[colour] && (kingFile[colour] != 4 || (record.castlingFiles[colour] & 0x7E)))
            standard = false;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        int files = record.castlingFiles[colour];
        // From h down to a, so that the king-side letter comes first, as in KQkq.
        for (int f = 7; f >= 0; f--) {
            if (!(files & (1 << f))) continue;
            char letter = standard ? (f == 7 ? 'k' : 'q') : static_cast<char>('a' + f);
            out[n++] = colour == WHITE ? static_cast<char>(letter - 'a' + 'A') : letter;
        }
    }
    if (n == 0) out[n++] = '-';
    return n;
}

}  // namespace

void packTrainingRecord(const Board& board, int whiteScore, int whiteResult, TrainingRecord& out) {
    // The nibbles and castling bits are ORed in below, so they have to start at zero.
    std::memset(&out, 0, sizeof out);
    out.occupancy = occupiedSquares(board);
    int i = 0;
    for (Bitboard occupied = out.occupancy; occupied && i < 32; i++) {
        int square = lsb(occupied);
        occupied &= occupied - 1;
        int piece = board.pieceAt[square];
        int nibble = pieceColour(piece) * 8 + pieceType(piece);
        // Even i fills the low half of a byte, odd i the high half: a black knight is 1 * 8 + 1 =
        // 9, stored in pieces[1] as 0x09 for i = 2 and as 0x90 for i = 3.
        out.pieces[i / 2] |= static_cast<uint8_t>(nibble << (4 * (i % 2)));
    }
    out.score = static_cast<int16_t>(std::clamp(whiteScore, -RECORD_SCORE_LIMIT + 1, RECORD_SCORE_LIMIT - 1));
    out.result = static_cast<uint8_t>(std::clamp(whiteResult, 0, 2));
    out.sideToMove = static_cast<uint8_t>(board.sideToMove);
    out.enPassant = static_cast<uint8_t>(board.enPassant >= 0 && board.enPassant < 64 ? board.enPassant : 64);
    out.halfmoveClock = static_cast<uint8_t>(std::clamp(board.fiftyMoveCount, 0, 255));
    for (Bitboard rooks = board.castlingRooks; rooks;) {
        int square = lsb(rooks);
        rooks &= rooks - 1;
        int colour = square < 8 ? WHITE : BLACK;
        out.castlingFiles[colour] |= static_cast<uint8_t>(1 << (square & 7));
    }
}

// The longest text takes 100 bytes: 71 for the board, 3 for the side, 16 castling letters, a
// space, 2 for en passant, 6 for the counters and the terminator. King files are gathered along
// with the pieces because the castling letters depend on them.
void trainingRecordToFEN(const TrainingRecord& record, char* out) {
    char squares[64];
    std::memset(squares, 0, sizeof squares);
    int kingFile[2] = {-1, -1};
    forEachRecordPiece(record, [&](int colour, int type, int square) {
        squares[square] = type < 6 ? PieceLetters[colour & 1][type] : '?';
        if (type == KING) kingFile[colour & 1] = square & 7;
    });
    int n = 0;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char c = squares[rank * 8 + file];
            if (!c) {
                empty++;
                continue;
            }
            if (empty) out[n++] = static_cast<char>('0' + empty);
            empty = 0;
            out[n++] = c;
        }
        if (empty) out[n++] = static_cast<char>('0' + empty);
        if (rank) out[n++] = '/';
    }
    out[n++] = ' ';
    out[n++] = record.sideToMove == WHITE ? 'w' : 'b';
    out[n++] = ' ';
    n += castlingLetters(record, kingFile, out + n);
    out[n++] = ' ';
    if (record.enPassant < 64) {
        // Square 44 gives 'e' from 44 & 7 = 4 and '6' from 44 >> 3 = 5, hence e6.
        out[n++] = static_cast<char>('a' + (record.enPassant & 7));
        out[n++] = static_cast<char>('1' + (record.enPassant >> 3));
    } else {
        out[n++] = '-';
    }
    // The record keeps no move number, so 1 stands in; this call also terminates the string.
    std::snprintf(out + n, 16, " %d 1", record.halfmoveClock);
}

bool unpackTrainingRecord(const TrainingRecord& record, Board& board) {
    // A damaged record may mark more squares than it has nibbles for.
    if (popcount(record.occupancy) > 32) return false;
    char fen[128];
    trainingRecordToFEN(record, fen);
    // Rook-file letters in the castling field mean a Chess960 position.
    const char* castling = std::strchr(std::strchr(fen, ' ') + 1, ' ') + 1;
    bool chess960 = false;
    for (const char* c = castling; *c != ' '; c++)
        if (*c != '-' && !std::strchr("KQkq", *c)) chess960 = true;
    return boardFromFEN(board, fen, chess960 ? 1 : 0);
}

bool writeTrainingRecords(std::FILE* file, const TrainingRecord* records, size_t count) {
    return std::fwrite(records, sizeof(TrainingRecord), count, file) == count;
}

// fread counts complete elements only; zero can mean the end of the file or a read error.
size_t readTrainingRecords(std::FILE* file, TrainingRecord* records, size_t capacity) {
    return std::fread(records, sizeof(TrainingRecord), capacity, file);
}
