/*
 * Reads Syzygy WDL and DTZ files that are already in memory and looks up single values in their
 * compressed data. A loader moves one cursor through the piece lists, the decoder headers, the
 * value maps of a DTZ file, and then the index, size and block sections. The order matters,
 * because each part's place follows from the lengths of those before it. The decoders keep
 * pointers into the file data, so it must outlive them. decompress_pairs then goes from an index
 * to a block, to a symbol, to one value, and returns -1 where the data does not hold together.
 */
#include "tablebases/tb_decode.h"

#include <cstdlib>
#include <cstring>

#include "tablebases/tb_index.h"

static uint32_t read32le(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
static uint32_t read16le(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
static uint32_t read32be(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

// A record packs two 12-bit numbers into three bytes: 34 12 AB in hexadecimal gives left 0x234 and
// right 0xAB1.
static uint32_t symbolLeft(const uint8_t* rec) { return rec[0] | (static_cast<uint32_t>(rec[1] & 0x0F) << 8); }
static uint32_t symbolRight(const uint8_t* rec) { return (rec[1] >> 4) | (static_cast<uint32_t>(rec[2]) << 4); }
// In the right half this marks a symbol that stands for one value, held in the record's first
// byte.
constexpr uint32_t SYMBOL_LEAF = 0xFFF;

// A cursor over the mapped file that refuses to step outside it.
struct FileCursor {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos;
    // Compares with the bytes that are left instead of adding to pos, so a huge length cannot wrap
    // round and pass. A position already past the end fails too.
    bool fits(uint64_t bytes) const { return pos <= size && bytes <= size - pos; }
};

// Section sizes of one decoder, attached to the file after all headers are read.
struct Sections {
    uint64_t indexBytes;
    uint64_t sizeBytes;
    uint64_t dataBytes;
};

// BUSY marks a symbol whose parts are still being expanded; meeting one again means a cycle.
enum SymbolState : uint8_t { SYMBOL_OPEN = 0, SYMBOL_BUSY = 1, SYMBOL_DONE = 2 };

// Expands the length of symbol s. The in-progress mark stops symbols that refer to themselves, and
// the one-byte lengths bound the depth: every level adds at least one value.
static bool calc_symlen(PairsDecoder* d, uint32_t s, uint8_t* state, int depth) {
    if (depth > 256) return false;
    const uint8_t* rec = d->symbolRecords + 3 * s;
    uint32_t right = symbolRight(rec);
    if (right == SYMBOL_LEAF) {
        // Lengths are stored as the number of values minus one, so 0 means a single value.
        d->symbolLength[s] = 0;
        state[s] = SYMBOL_DONE;
        return true;
    }
    uint32_t left = symbolLeft(rec);
    // Must come before the parts are used, as they index both `state` and symbolLength.
    if (left >= d->symbolCount || right >= d->symbolCount) return false;
    state[s] = SYMBOL_BUSY;
    for (uint32_t part : {left, right}) {
        if (state[part] == SYMBOL_BUSY) return false;
        if (state[part] == SYMBOL_OPEN && !calc_symlen(d, part, state, depth + 1)) return false;
    }
    // The 1 makes up for the two minus-ones: two leaves give 0 + 0 + 1 = 1, which means two
    // values. The largest length, 255, stands for 256 values.
    uint32_t length = d->symbolLength[left] + d->symbolLength[right] + 1u;
    if (length > 255) return false;
    d->symbolLength[s] = static_cast<uint8_t>(length);
    state[s] = SYMBOL_DONE;
    return true;
}

// The decoder and its length array share one block, so a single free releases both. The zeroing
// matters as well: indexBits stays 0 unless a full header sets it.
static PairsDecoder* newDecoder(uint32_t symbolCount) {
    void* block = std::calloc(1, sizeof(PairsDecoder) + symbolCount + 1);
    if (!block) return nullptr;
    PairsDecoder* d = static_cast<PairsDecoder*>(block);
    d->symbolLength = reinterpret_cast<uint8_t*>(d + 1);
    return d;
}

// A sub-table with one value throughout keeps it in minLength; indexBits 0 tells decompress_pairs
// to return it.
static PairsDecoder* constantDecoder(uint8_t value) {
    PairsDecoder* d = newDecoder(0);
    if (d) d->minLength = value;
    return d;
}

// Reads a full decoder header at the cursor and advances past it.
static PairsDecoder* setup_pairs(FileCursor& c, uint64_t tableSize, Sections* sections) {
    if (!c.fits(12)) return nullptr;
    const uint8_t* h = c.data + c.pos;
    uint32_t blockSizeLog = h[1], indexBits = h[2], extraBlocks = h[3];
    uint32_t realBlocks = read32le(h + 4);
    uint32_t maxLength = h[8], minLength = h[9];
    // indexBits of at least 1 keeps a full decoder distinct from a constant one and makes the
    // later shift by indexBits - 1 valid.
    if (blockSizeLog < 2 || blockSizeLog > 30 || indexBits < 1 || indexBits > 32) return nullptr;
    // At most 32 lengths can follow, which is what `base` has room for. A minimum of one bit makes
    // the decoding loop advance with every symbol.
    if (minLength < 1 || maxLength > 32 || minLength > maxLength) return nullptr;
    uint32_t lengths = maxLength - minLength + 1;
    if (!c.fits(12 + 2ull * lengths)) return nullptr;
    uint32_t symbolCount = read16le(h + 10 + 2 * lengths);
    if (symbolCount == 0 || symbolCount > 4096) return nullptr;
    // An odd number of 3-byte records gets a padding byte. Four code lengths and five symbols take
    // 12 + 8 + 15 + 1 = 36 bytes.
    uint64_t headerBytes = 12 + 2ull * lengths + 3ull * symbolCount + (symbolCount & 1);
    if (!c.fits(headerBytes)) return nullptr;

    PairsDecoder* d = newDecoder(symbolCount);
    if (!d) return nullptr;
    d->blockSizeLog = blockSizeLog;
    d->indexBits = indexBits;
    d->minLength = minLength;
    d->maxLength = maxLength;
    d->symbolCount = symbolCount;
    d->realBlocks = realBlocks;
    // The extra blocks have size entries but no data, so realBlocks is kept apart for the check in
    // decompress_pairs.
    d->sizeEntries = realBlocks + extraBlocks;
    d->lengthOffsets = h + 10;
    d->symbolRecords = h + 12 + 2 * lengths;
    d->tableSize = tableSize;
    uint64_t span = 1ull << indexBits;
    // Rounds up, so a last partial span gets its entry too: 1000 positions with indexBits 6 need
    // 16 entries.
    d->indexEntries = static_cast<uint32_t>((tableSize + span - 1) >> indexBits);
    sections->indexBytes = 6 * d->indexEntries;
    sections->sizeBytes = 2ull * (static_cast<uint64_t>(realBlocks) + extraBlocks);
    sections->dataBytes = static_cast<uint64_t>(realBlocks) << blockSizeLog;
    c.pos += headerBytes;

    uint8_t state[4096] = {};
    // Symbols may refer to higher-numbered ones, so expansion recurses and this loop picks up
    // those not reached yet.
    for (uint32_t s = 0; s < symbolCount; s++)
        if (state[s] == SYMBOL_OPEN && !calc_symlen(d, s, state, 0)) {
            std::free(d);
            return nullptr;
        }

    // Smallest left-aligned code word of every length; the shift is done in 64 bits so that a
    // length of 32 (no shift) and the wrap of the unsigned sums behave as in 32-bit arithmetic.
    uint32_t base[32];
    // The longest codes start at 0 and shorter ones lie above them. Take lengths 1 and 2 with
    // first symbols 2 and 0: the base of length 1 is (0 + 2 - 0) / 2 = 1. Codes 00 and 01 are then
    // symbols 0 and 1, and a leading 1 is symbol 2.
    base[lengths - 1] = 0;
    for (int i = static_cast<int>(lengths) - 2; i >= 0; i--)
        base[i] = (base[i + 1] + read16le(d->lengthOffsets + 2 * i) - read16le(d->lengthOffsets + 2 * (i + 1))) / 2;
    for (uint32_t i = 0; i < lengths; i++)
        d->codeBase[i] = static_cast<uint32_t>(static_cast<uint64_t>(base[i]) << (32 - (minLength + i)));
    return d;
}

// Reads the decoder header of one sub-table side: a constant header or a full one.
static PairsDecoder* readDecoder(FileCursor& c, uint64_t tableSize, uint8_t constantValue, bool isWdl,
                                 Sections* sections, uint8_t* flags) {
    *sections = Sections{0, 0, 0};
    if (!c.fits(2)) return nullptr;
    *flags = c.data[c.pos];
    if (c.data[c.pos] & 0x80) {
        // A constant WDL header carries its value in the second byte; for DTZ the caller supplies
        // it.
        uint8_t value = isWdl ? c.data[c.pos + 1] : constantValue;
        c.pos += 2;
        return constantDecoder(value);
    }
    return setup_pairs(c, tableSize, sections);
}

static bool attachSection(FileCursor& c, uint64_t bytes, const uint8_t** where) {
    if (!c.fits(bytes)) return false;
    *where = c.data + c.pos;
    c.pos += bytes;
    return true;
}

// May move the cursor past the end of the file, which the next fits call then rejects. Position 70
// with unit 64 becomes 128.
static void alignTo(FileCursor& c, uint64_t unit) { c.pos = (c.pos + unit - 1) / unit * unit; }

// Clears the pointers as it frees, so a second call does nothing. Each slot must hold null or a
// live decoder on entry.
void free_decoders(FileLayout* files) {
    for (int f = 0; f < 4; f++)
        for (int s = 0; s < 2; s++) {
            std::free(files[f].decoders[s]);
            files[f].decoders[s] = nullptr;
        }
}

// The piece codes of a list must be the signature's pieces, as the table's name counts them.
static bool codesMatchSignature(const uint8_t* codes, int pieceCount, const uint8_t* expected) {
    int counts[16] = {};
    for (int i = 0; i < pieceCount; i++) {
        int code = codes[i];
        // The low three bits must name a piece type from 1 to 6; the whole code stays below 16 and
        // can index `counts`.
        if ((code & 7) < 1 || (code & 7) > 6) return false;
        counts[code]++;
    }
    for (int code = 0; code < 16; code++)
        if (counts[code] != expected[code]) return false;
    return true;
}

// Piece-list records: the order nibbles and piece codes of every sub-table.
static bool readPieceLists(FileCursor& c, const TableShape& shape, FileLayout* files, int sides) {
    const int n = shape.pieceCount;
    // A table with pawns has four lists here even when the loader goes on to read decoders for
    // just one file.
    const int records = shape.hasPawns ? 4 : 1;
    // The second order byte is present when both sides have pawns. A five-piece list then takes 5
    // + 1 + 1 = 7 bytes.
    const int bothPawns = shape.hasPawns && shape.pawnCounts[1] > 0;
    const uint64_t length = static_cast<uint64_t>(n) + 1 + bothPawns;
    for (int f = 0; f < records; f++) {
        if (!c.fits(length)) return false;
        const uint8_t* rec = c.data + c.pos;
        for (int s = 0; s < sides; s++) {
            // Both sides share the bytes of a list: side 0 uses the low four bits and side 1 the
            // high four.
            int shift = 4 * s;
            for (int i = 0; i < n; i++) files[f].pieceCodes[s][i] = (rec[1 + bothPawns + i] >> shift) & 0x0F;
            if (!codesMatchSignature(files[f].pieceCodes[s], n, shape.codeCounts)) return false;
            int order = (rec[0] >> shift) & 0x0F;
            int order2 = bothPawns ? (rec[1] >> shift) & 0x0F : 15;
            if (!setup_layout(shape, files[f], s, order, order2, f)) return false;
        }
        c.pos += length;
    }
    return true;
}

struct SubTables {
    // Room for four files with two sides each, kept in the order their headers were read.
    PairsDecoder* decoders[8];
    Sections sections[8];
    int count;
};

// The file holds all index tables first, then all size tables, then the blocks, so this takes
// three passes and not one per decoder. Each block area starts at a multiple of 64 bytes from the
// file's start.
static bool attachAllSections(FileCursor& c, SubTables& t) {
    for (int i = 0; i < t.count; i++)
        if (!attachSection(c, t.sections[i].indexBytes, &t.decoders[i]->indexTable)) return false;
    for (int i = 0; i < t.count; i++)
        if (!attachSection(c, t.sections[i].sizeBytes, &t.decoders[i]->sizeTable)) return false;
    for (int i = 0; i < t.count; i++) {
        alignTo(c, 64);
        if (!attachSection(c, t.sections[i].dataBytes, &t.decoders[i]->blockData)) return false;
    }
    return true;
}

bool load_wdl_table(TablebaseEntry* e, const uint8_t* data, uint64_t size) {
    FileCursor c{data, size, 0};
    if (!c.fits(5) || read32le(data) != WDL_MAGIC) return false;
    const TableShape& shape = e->shape;
    // Bit 0 of the byte after the magic tells whether both sides to move are stored; bit 1 gives a
    // pawn table separate decoders for four files.
    const int sides = (data[4] & 1) ? 2 : 1;
    const int fileCount = shape.hasPawns && (data[4] & 2) ? 4 : 1;
    c.pos = 5;
    if (!readPieceLists(c, shape, e->files, sides)) return false;
    alignTo(c, 2);

    SubTables t{};
    bool sound = true;
    for (int f = 0; f < fileCount && sound; f++)
        for (int s = 0; s < sides && sound; s++) {
            uint8_t flags;
            PairsDecoder* d = readDecoder(c, e->files[f].tableSize[s], 0, true, &t.sections[t.count], &flags);
            if (!d) sound = false;
            else {
                // Stored in the entry at once, so that free_decoders finds it if a later header or
                // section fails.
                e->files[f].decoders[s] = d;
                t.decoders[t.count++] = d;
            }
        }
    if (sound) sound = attachAllSections(c, t);
    if (!sound) free_decoders(e->files);
    return sound;
}

bool load_dtz_table(DTZEntry* e, const uint8_t* data, uint64_t size) {
    FileCursor c{data, size, 0};
    if (!c.fits(5) || read32le(data) != DTZ_MAGIC) return false;
    const TableShape& shape = e->shape;
    const int fileCount = shape.hasPawns && (data[4] & 2) ? 4 : 1;
    c.pos = 5;
    // A DTZ table is read for one side only, so just slot 0 of the decoders is filled.
    if (!readPieceLists(c, shape, e->files, 1)) return false;
    alignTo(c, 2);

    SubTables t{};
    bool sound = true;
    for (int f = 0; f < fileCount && sound; f++) {
        PairsDecoder* d = readDecoder(c, e->files[f].tableSize[0], 0, false, &t.sections[t.count], &e->dtzFlags[f]);
        if (!d) sound = false;
        else {
            e->files[f].decoders[0] = d;
            t.decoders[t.count++] = d;
        }
    }
    if (sound) {
        uint64_t mapArea = c.pos;
        bool anyMaps = false;
        for (int f = 0; f < fileCount && sound; f++) {
            // A file without this flag takes no bytes in the map area.
            if (!(e->dtzFlags[f] & 2)) continue;
            anyMaps = true;
            for (int i = 0; i < 4 && sound; i++) {
                if (!c.fits(1)) {
                    sound = false;
                    break;
                }
                uint64_t count = c.data[c.pos];
                // Offsets count from mapArea, and the 1 skips the count byte. If the first map
                // holds 3 values, it starts at 1 and the second at 5.
                e->mapStart[f][i] = static_cast<uint16_t>(c.pos - mapArea + 1);
                if (!c.fits(count + 1)) sound = false;
                c.pos += count + 1;
            }
        }
        if (sound) {
            e->valueMaps = data + mapArea;
            e->valueMapSize = c.pos - mapArea;
            // Decoder headers have even lengths, so only the maps can leave the cursor at an odd
            // position. valueMapSize is taken before this and leaves the padding out.
            if (shape.hasPawns || anyMaps) alignTo(c, 2);
            sound = attachAllSections(c, t);
        }
    }
    if (!sound) free_decoders(e->files);
    return sound;
}

int decompress_pairs(const PairsDecoder* d, uint64_t idx) {
    if (!d) return -1;
    // Must precede the range check, because a constant decoder has a tableSize of 0.
    if (d->indexBits == 0) return static_cast<int>(d->minLength);
    if (idx >= d->tableSize) return -1;
    uint64_t main = idx >> d->indexBits;
    // An index entry describes the middle of its span, so the distance is signed. Index 70 with
    // indexBits 6 falls in span 1 at 6 - 32 = -26; an entry offset of 10 makes it -16.
    int64_t lit = static_cast<int64_t>(idx & ((1ull << d->indexBits) - 1)) - static_cast<int64_t>(1ull << (d->indexBits - 1));
    if (main >= d->indexEntries) return -1;
    const uint8_t* entry = d->indexTable + 6 * main;
    int64_t block = read32le(entry);
    lit += read16le(entry + 4);
    if (block >= d->sizeEntries) return -1;
    if (lit < 0) {
        // Walks back until the position lies inside a block. Size entries hold the count minus
        // one: from -16, a previous block with entry 49 adds 50 and leaves position 34.
        do {
            if (--block < 0) return -1;
            lit += read16le(d->sizeTable + 2 * block) + 1;
        } while (lit < 0);
    } else {
        // The forward walk goes while the position is past the block's last value, and checks the
        // new block number before its size is read.
        while (lit > read16le(d->sizeTable + 2 * block)) {
            lit -= read16le(d->sizeTable + 2 * block) + 1;
            if (++block >= d->sizeEntries) return -1;
        }
    }
    // Size entries of extra blocks can be walked over, but they have no data to decode.
    if (block >= d->realBlocks) return -1;

    // Code words form a big-endian bit stream; bits past the block's end read as zero and mark damage
    // only if a symbol actually needs them.
    const uint8_t* blockStart = d->blockData + (static_cast<uint64_t>(block) << d->blockSizeLog);
    const uint64_t blockBits = 8ull << d->blockSizeLog;
    auto wordAt = [&](uint64_t bitPos) -> uint64_t {
        uint64_t byte = bitPos >> 3;
        return byte + 4 <= (blockBits >> 3) ? read32be(blockStart + byte) : 0;
    };
    uint64_t bitPos = 0;
    const uint8_t* offsets = d->lengthOffsets;
    uint32_t sym;
    for (;;) {
        // Loads two aligned words and shifts the wanted bits to the top, so 32 bits are at hand
        // for any start. At bit 40 the window starts at bit 32 and is shifted by 8.
        uint64_t wordBit = bitPos & ~31ull;
        uint64_t window = (wordAt(wordBit) << 32) | wordAt(wordBit + 32);
        uint32_t code = static_cast<uint32_t>((window << (bitPos - wordBit)) >> 32);
        // The search for the code's length ends by itself, because the base of the longest length
        // is 0 and no code is below it.
        uint32_t l = d->minLength;
        while (code < d->codeBase[l - d->minLength]) l++;
        sym = read16le(offsets + 2 * (l - d->minLength)) +
              static_cast<uint32_t>((static_cast<uint64_t>(code - d->codeBase[l - d->minLength])) >> (32 - l));
        if (sym >= d->symbolCount || bitPos + l > blockBits) return -1;
        // A symbol covers symbolLength + 1 values; if the wanted one lies beyond them, they are
        // subtracted and the next code is read.
        if (lit < static_cast<int64_t>(d->symbolLength[sym]) + 1) break;
        lit -= d->symbolLength[sym] + 1;
        bitPos += l;
    }
    // Goes down the symbol's two parts, the left one holding the earlier values. With 3 values on
    // the left, position 4 becomes position 1 on the right. Each part is shorter than its parent,
    // so the walk reaches a leaf.
    while (d->symbolLength[sym] != 0) {
        const uint8_t* rec = d->symbolRecords + 3 * sym;
        uint32_t left = symbolLeft(rec);
        if (lit < static_cast<int64_t>(d->symbolLength[left]) + 1) sym = left;
        else {
            lit -= d->symbolLength[left] + 1;
            sym = symbolRight(rec);
        }
    }
    return d->symbolRecords[3 * sym];
}
