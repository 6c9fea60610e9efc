// The records the tablebase prober works on: its own position and move, the decoders of the
// compressed tables, and the registry and cache entries.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/bitboard.h"
#include "platform/file_mapping.h"

constexpr int TBMAX_PIECE = 254;
constexpr int TBMAX_PAWN = 256;
constexpr int TB_HASH_BUCKETS = 1024;
constexpr int HSHMAX = 5;
constexpr int DTZ_ENTRIES = 64;
constexpr int TB_PIECES = 6;

// The prober's position: independent of the engine's Board so that it can recurse freely.
struct TBPosition {
    uint64_t byWhite;
    uint64_t byBlack;
    uint64_t kingSet;
    uint64_t queenSet;
    uint64_t rookSet;
    uint64_t bishopSet;
    uint64_t knightSet;
    uint64_t pawnSet;
    uint8_t halfmoves;
    uint8_t epTarget;  // 0 when none: a1 is never an en-passant target
    uint8_t whiteToMove;
};

// Bits 0-5 to, 6-11 from, 12-14 promotion (0 none, 1 queen, 2 rook, 3 bishop, 4 knight).
using TBMove = uint16_t;

constexpr int tbMoveTo(TBMove m) { return m & 63; }
constexpr int tbMoveFrom(TBMove m) { return (m >> 6) & 63; }
constexpr int tbMovePromotion(TBMove m) { return (m >> 12) & 7; }
constexpr TBMove makeTBMove(int from, int to, int promotion = 0) {
    return static_cast<TBMove>(to | (from << 6) | (promotion << 12));
}

enum { TB_PROMOTE_NONE = 0, TB_PROMOTE_QUEEN = 1, TB_PROMOTE_ROOK = 2, TB_PROMOTE_BISHOP = 3,
       TB_PROMOTE_KNIGHT = 4 };

// Decoder of one compressed sub-table (one pawn file and side to move). The symbol lengths are
// allocated in the same block, right after the record.
struct PairsDecoder {
    const uint8_t* indexTable;
    const uint8_t* sizeTable;
    const uint8_t* blockData;
    const uint8_t* lengthOffsets;
    uint8_t* symbolLength;
    const uint8_t* symbolRecords;
    uint32_t blockSizeLog;
    uint32_t indexBits;
    uint32_t minLength;
    uint32_t maxLength;
    uint32_t symbolCount;
    uint32_t realBlocks;
    uint32_t sizeEntries;  // real plus extra blocks
    uint64_t indexEntries;
    uint64_t tableSize;    // number of position indices
    uint32_t codeBase[32];
};

// The index layout of one pawn file (one for tables without pawns), per side to move.
struct FileLayout {
    PairsDecoder* decoders[2];
    int32_t multipliers[2][TB_PIECES];
    uint8_t pieceCodes[2][TB_PIECES];
    uint8_t groupSizes[2][TB_PIECES];
    uint64_t tableSize[2];
};

// What parsing and indexing need to know of a signature.
struct TableShape {
    uint8_t pieceCount;
    uint8_t symmetric;
    uint8_t hasPawns;
    uint8_t encodingType;   // tables without pawns: 0 three single pieces, 2 only the kings
    uint8_t pawnCounts[2];  // tables with pawns: leading side, other side
    uint8_t codeCounts[16]; // pieces of each table piece code, colours as in the name
};

struct TablebaseEntry {
    const uint8_t* data;
    uint64_t key;
    MappedFile mapping;
    std::atomic<uint8_t> ready;
    std::atomic<uint8_t> damageReported;  // a damaged block was reported once already
    TableShape shape;
    FileLayout files[4];
};

struct DTZEntry {
    const uint8_t* data;
    uint64_t key;
    MappedFile mapping;
    std::atomic<uint8_t> damageReported;
    TableShape shape;
    FileLayout files[4];  // side 0 only
    uint8_t dtzFlags[4];
    uint16_t mapStart[4][4];
    const uint8_t* valueMaps;
    uint64_t valueMapSize;
};

struct TBHashSlot {
    std::atomic<uint64_t> key;
    TablebaseEntry* entry;
};

struct DTZSlot {
    uint64_t key1;
    uint64_t key2;
    DTZEntry* entry;
};
