// The self-play training record: one position with its search score and the game's result, 32
// bytes, one reader and one writer for the generator, the trainer and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "board/board.h"

// Little-endian as laid out; files are whole records back to back (a trailing partial record
// from an interrupted run is ignored by the readers).
struct TrainingRecord {
    uint64_t occupancy;        // bit s set when square s (a1 = 0 .. h8 = 63) holds a piece
    uint8_t pieces[16];        // one nibble per occupied square, ascending, low nibble first:
                               // colour * 8 + type (PAWN .. KING)
    int16_t score;             // the search's score from White's side, centipawns, |score| < 2500
    uint8_t result;            // the game's result for White: 0 lost, 1 drawn, 2 won
    uint8_t sideToMove;        // WHITE or BLACK
    uint8_t enPassant;         // the en-passant target square, or 64 for none
    uint8_t halfmoveClock;     // the fifty-move counter, at most 255
    uint8_t castlingFiles[2];  // per colour: bit f set when the rook on file f of its back rank may castle
};

static_assert(sizeof(TrainingRecord) == 32, "training records are 32 bytes");

constexpr int RECORD_SCORE_LIMIT = 2500;

// Fills `out` from a position (at most 32 pieces, which every position the engine holds has);
// `whiteScore` is clamped inside the score limit, `whiteResult` is 0, 1 or 2.
void packTrainingRecord(const Board& board, int whiteScore, int whiteResult, TrainingRecord& out);

// The position's FEN (castling by rook-file letters when the rooks or kings stand off the
// standard squares), at least 100 bytes.
void trainingRecordToFEN(const TrainingRecord& record, char* out);

// Sets up `board` from a record; false when the record holds no position the engine accepts.
bool unpackTrainingRecord(const TrainingRecord& record, Board& board);

// Calls visit(colour, type, square) for each piece of the record, ascending squares.
template <typename Visit>
void forEachRecordPiece(const TrainingRecord& record, Visit&& visit) {
    uint64_t occupied = record.occupancy;
    for (int i = 0; occupied && i < 32; i++) {
        int square = __builtin_ctzll(occupied);
        occupied &= occupied - 1;
        int nibble = (record.pieces[i / 2] >> (4 * (i % 2))) & 15;
        visit(nibble >> 3, nibble & 7, square);
    }
}

// Appends whole records; false on a write error.
bool writeTrainingRecords(std::FILE* file, const TrainingRecord* records, size_t count);
// Reads up to `capacity` whole records; returns how many.
size_t readTrainingRecords(std::FILE* file, TrainingRecord* records, size_t capacity);
