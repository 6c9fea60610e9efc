/*
 * Turns a list of directories into a lookup from the material on a board to its table entry.
 * Initialisation splits the list, walks the possible signatures and registers those whose .rtbw
 * file opens, under the key of their material and, when it differs, the key with the colours
 * swapped. calc_key builds the same key from a position, and find_hash_slot looks it up; map_file
 * later finds a file by name in the same directories. The state is global, so a rebuild must
 * release old mappings and decoders before resetting the counters, and must not overlap lookups.
 */
#include "tablebases/tb_registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tablebases/tablebases.h"
#include "tablebases/tb_decode.h"
#include "tablebases/tb_index.h"

int TB_LARGEST = 0;
TablebaseEntry TB_piece[TBMAX_PIECE];
TablebaseEntry TB_pawn[TBMAX_PAWN];
int TBnum_piece = 0;
int TBnum_pawn = 0;
TBHashSlot TB_hash[TB_HASH_BUCKETS][HSHMAX];
DTZSlot DTZ_table[DTZ_ENTRIES];
const char pchr[7] = "KQRBNP";

static int initialized = 0;
static char* path_string = nullptr;
static char** paths = nullptr;
static int num_paths = 0;

// Excludes the terminator, so path buffers hold 260 bytes.
constexpr int MAX_CANDIDATE_NAME = 259;

// Material-key multipliers by colour and by the letter index of pchr (1 queen .. 5 pawn).
static const uint64_t KeyMultiplier[2][6] = {
    {0, 0xA3EC1ABC71E90863ull, 0x985DEB9FC49333F9ull, 0xAADC1A2BE446234Dull, 0xD2FB81862830191Full,
     0xEC0ADE190C0F6003ull},
    {0, 0xD6E4E47D24962951ull, 0xFD7866B439B94495ull, 0xD5A4C95928F2FBE3ull, 0xBAEB854CD3259441ull,
     0xA24F0F571BB202E7ull},
};

// Table piece code of the letter index of pchr: K 6, Q 5, R 4, B 3, N 2, P 1.
static int tableCodeOfLetter(int letter) { return 6 - letter; }

static void countsOfPosition(const TBPosition& pos, int counts[2][6]) {
    // Must keep the order of pchr, because the loop index doubles as the letter index in keys and
    // names.
    const uint64_t sets[6] = {pos.kingSet, pos.queenSet, pos.rookSet, pos.bishopSet, pos.knightSet, pos.pawnSet};
    for (int letter = 0; letter < 6; letter++) {
        counts[0][letter] = popcount(sets[letter] & pos.byWhite);
        counts[1][letter] = popcount(sets[letter] & pos.byBlack);
    }
}

// Adds count times multiplier, so the order of the pieces does not matter. Kings add nothing, as
// the loop starts at letter 1. With mirror 1 each colour's counts take the other's multipliers:
// KQvKR mirrored has the key of KRvKQ.
static uint64_t keyOfCounts(const int counts[2][6], int mirror) {
    uint64_t key = 0;
    for (int colour = 0; colour < 2; colour++)
        for (int letter = 1; letter < 6; letter++)
            key += static_cast<uint64_t>(counts[colour ^ mirror][letter]) * KeyMultiplier[colour][letter];
    return key;
}

uint64_t calc_key(const TBPosition& pos, int mirror) {
    int counts[2][6];
    countsOfPosition(pos, counts);
    return keyOfCounts(counts, mirror ? 1 : 0);
}

void prt_str(const TBPosition& pos, char* name, int mirror) {
    int counts[2][6];
    countsOfPosition(pos, counts);
    int first = mirror ? 1 : 0;
    char* out = name;
    for (int side = 0; side < 2; side++) {
        if (side == 1) *out++ = 'v';
        // The bound of 14 leaves room for the rest even if the first side fills the name: letters
        // at 0 to 13, 'v' at 14, the terminator at 15.
        for (int letter = 0; letter < 6; letter++)
            for (int i = 0; i < counts[first ^ side][letter] && out < name + 14; i++) *out++ = pchr[letter];
    }
    *out = 0;
}

// Builds directory + "/" + name + extension; false when it would be longer than a file name may be.
static bool candidatePath(const char* directory, const char* name, const char* extension, char* out) {
    size_t length = std::strlen(directory) + 1 + std::strlen(name) + std::strlen(extension);
    if (length > MAX_CANDIDATE_NAME) return false;
    std::snprintf(out, MAX_CANDIDATE_NAME + 1, "%s/%s%s", directory, name, extension);
    return true;
}

// The first directory's candidate that opens, written to `path`.
static bool findTableFile(const char* name, const char* extension, char* path) {
    for (int i = 0; i < num_paths; i++) {
        // Later directories are not tried after an overlong candidate, and `path` is not written
        // for it, so its content counts only when the result is true.
        if (!candidatePath(paths[i], name, extension, path)) return false;
        if (fileIsReadable(path)) return true;
    }
    return false;
}

bool open_tb(const char* name, const char* extension) {
    char path[MAX_CANDIDATE_NAME + 1];
    return findTableFile(name, extension, path);
}

bool map_file(const char* name, const char* extension, MappedFile* mapping) {
    char path[MAX_CANDIDATE_NAME + 1];
    *mapping = MappedFile{nullptr, 0, 0};
    if (!findTableFile(name, extension, path)) return false;
    unsigned long error = 0;
    // Once a file has been found, failing to map it ends the process; only MAP_NOT_FOUND is passed
    // back as an absent table.
    switch (mapWholeFile(path, mapping, &error)) {
    case MAP_OK:
    case MAP_EMPTY:
        return true;
    case MAP_NOT_FOUND:
        return false;
    case MAP_NO_MAPPING:
        std::fprintf(stderr, "CreateFileMapping() failed.\n");
        std::exit(1);
    case MAP_NO_VIEW:
        std::fprintf(stderr, "MapViewOfFile() failed, name = %s%s, error = %lu.\n", name, extension, error);
        std::exit(1);
    }
    return false;
}

void release_mapping(MappedFile* mapping) {
    bool unmapFailed, closeFailed;
    int unmapError, closeError;
    unmapWholeFile(mapping, &unmapFailed, &unmapError, &closeFailed, &closeError);
    if (unmapFailed) std::fprintf(stderr, "unmap failed, error code %d", unmapError);
    if (closeFailed) std::fprintf(stderr, "CloseHandle failed, error code %d", closeError);
}

// Compares keys only, and an unused slot has key 0. Bare kings also give key 0, so a returned slot
// can have a null entry.
TBHashSlot* find_hash_slot(uint64_t key) {
    // The top 10 bits of the key give 0 to 1023, one value per bucket.
    TBHashSlot* bucket = TB_hash[key >> 54];
    for (int i = 0; i < HSHMAX; i++)
        if (bucket[i].key.load(std::memory_order_acquire) == key) return &bucket[i];
    return nullptr;
}

void add_to_hash(TablebaseEntry* entry, uint64_t key) {
    TBHashSlot* bucket = TB_hash[key >> 54];
    // A null entry, not a zero key, marks a free slot. A bucket takes five keys; a sixth ends the
    // process.
    for (int i = 0; i < HSHMAX; i++)
        if (!bucket[i].entry) {
            bucket[i].key.store(key, std::memory_order_relaxed);
            bucket[i].entry = entry;
            return;
        }
    std::fprintf(stderr, "HSHMAX too low!\n");
    std::exit(1);
}

// Letters before 'v' count for colour 0, those after it for colour 1, and characters outside pchr
// are skipped. KQvKR gives one king and queen against one king and rook, four pieces in all.
void register_tb(const char* name) {
    int counts[2][6] = {};
    int colour = 0;
    int pieceCount = 0;
    for (const char* c = name; *c; c++) {
        if (*c == 'v') {
            colour = 1;
            continue;
        }
        const char* letter = std::strchr(pchr, *c);
        if (!letter) continue;
        counts[colour][letter - pchr]++;
        pieceCount++;
    }
    uint64_t key = keyOfCounts(counts, 0);
    uint64_t mirroredKey = keyOfCounts(counts, 1);
    bool hasPawns = counts[0][5] + counts[1][5] > 0;

    TablebaseEntry* entry;
    if (hasPawns) {
        if (TBnum_pawn == TBMAX_PAWN) {
            std::fprintf(stderr, "TBMAX_PAWN limit too low!\n");
            std::exit(1);
        }
        entry = &TB_pawn[TBnum_pawn++];
    } else {
        if (TBnum_piece == TBMAX_PIECE) {
            std::fprintf(stderr, "TBMAX_PIECE limit too low!\n");
            std::exit(1);
        }
        entry = &TB_piece[TBnum_piece++];
    }
    // Array places are used again after a rebuild, so the fields are reset here before the entry
    // enters the hash. No file is mapped at this point.
    entry->data = nullptr;
    entry->key = key;
    entry->mapping = MappedFile{nullptr, 0, 0};
    entry->ready.store(0, std::memory_order_relaxed);
    entry->damageReported.store(0, std::memory_order_relaxed);
    std::memset(entry->files, 0, sizeof entry->files);
    TableShape& shape = entry->shape;
    shape = TableShape{};
    shape.pieceCount = static_cast<uint8_t>(pieceCount);
    shape.symmetric = key == mirroredKey;
    shape.hasPawns = hasPawns;
    // Colour 1 codes are shifted by 8: in KQvKR the queen is counted at 5 and the rook at 4 + 8 =
    // 12.
    for (int c = 0; c < 2; c++)
        for (int letter = 0; letter < 6; letter++)
            shape.codeCounts[tableCodeOfLetter(letter) + 8 * c] = static_cast<uint8_t>(counts[c][letter]);
    if (pieceCount > TB_LARGEST) TB_LARGEST = pieceCount;
    if (hasPawns) {
        int white = counts[0][5], black = counts[1][5];
        // The side with fewer pawns leads, provided it has one; a tie goes to white. KPPvKP stores
        // {1, 2} with black leading, KPvK stores {1, 0} with white leading.
        bool blackLeads = black > 0 && (white == 0 || black < white);
        shape.pawnCounts[0] = static_cast<uint8_t>(blackLeads ? black : white);
        shape.pawnCounts[1] = static_cast<uint8_t>(blackLeads ? white : black);
    } else {
        // Counts the kinds that occur exactly once on a side. The two kings always do, so 3 needs
        // one more lone piece: KQvK gets type 0, KRRvK type 2.
        int singles = 0;
        for (int c = 0; c < 2; c++)
            for (int letter = 0; letter < 6; letter++) singles += counts[c][letter] == 1;
        shape.encodingType = singles >= 3 ? 0 : 2;
    }
    add_to_hash(entry, key);
    // Lets one entry serve both colourings. A symmetric signature such as KRvKR has equal keys and
    // takes a single slot.
    if (mirroredKey != key) add_to_hash(entry, mirroredKey);
}

static void releaseEntry(TablebaseEntry* entry) {
    if (entry->mapping.view || entry->mapping.mapping) release_mapping(&entry->mapping);
    entry->data = nullptr;
    free_decoders(entry->files);
    entry->ready.store(0, std::memory_order_relaxed);
}

// The entry must come from new, and the caller must clear any slot still pointing to it.
void freeDTZEntry(DTZEntry* entry) {
    if (!entry) return;
    if (entry->mapping.view || entry->mapping.mapping) release_mapping(&entry->mapping);
    free_decoders(entry->files);
    delete entry;
}

// Relies on TBnum_piece and TBnum_pawn to find the entries in use, so it must run before
// emptyRegistry zeroes them.
static void releaseRegistry() {
    std::free(path_string);
    std::free(paths);
    path_string = nullptr;
    paths = nullptr;
    num_paths = 0;
    for (int i = 0; i < TBnum_piece; i++) releaseEntry(&TB_piece[i]);
    for (int i = 0; i < TBnum_pawn; i++) releaseEntry(&TB_pawn[i]);
    for (DTZSlot& slot : DTZ_table) {
        freeDTZEntry(slot.entry);
        slot = DTZSlot{0, 0, nullptr};
    }
}

// Only forgets entries and frees nothing; mappings, decoders and cached tables must already have
// been released.
static void emptyRegistry() {
    TBnum_piece = TBnum_pawn = 0;
    TB_LARGEST = 0;
    for (auto& bucket : TB_hash)
        for (TBHashSlot& slot : bucket) {
            slot.key.store(0, std::memory_order_relaxed);
            slot.entry = nullptr;
        }
    for (DTZSlot& slot : DTZ_table) slot = DTZSlot{0, 0, nullptr};
}

static void splitPaths(const char* value) {
    size_t length = std::strlen(value);
    path_string = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(path_string, value, length + 1);
    // A directory needs at least one character and a separator, so length / 2 + 2 pointers
    // suffice: "a;b" has length 3, room for 3 and holds 2.
    paths = static_cast<char**>(std::malloc(sizeof(char*) * (length / 2 + 2)));
    num_paths = 0;
    char* start = path_string;
    // Runs through the terminator so that the last directory is closed like the others. Empty
    // parts, as in "a;;b", are dropped.
    for (size_t i = 0; i <= length; i++) {
        if (path_string[i] != ';' && path_string[i] != 0) continue;
        path_string[i] = 0;
        if (*start) paths[num_paths++] = start;
        start = path_string + i + 1;
    }
}

// Every signature of three to six pieces, in the registry's order; `visit` gets each file name.
template <typename Visit>
static void forEachSignature(Visit visit) {
    // The loops yield 510 names: 254 without pawns and 256 with, exactly the sizes of TB_piece and
    // TB_pawn.
    char name[16];
    auto emit = [&](std::initializer_list<int> white, std::initializer_list<int> black) {
        char* out = name;
        *out++ = 'K';
        for (int p : white) *out++ = pchr[p];
        *out++ = 'v';
        *out++ = 'K';
        for (int p : black) *out++ = pchr[p];
        *out = 0;
        visit(name);
    };
    for (int i = 1; i < 6; i++) emit({i}, {});
    for (int i = 1; i < 6; i++)
        for (int j = i; j < 6; j++) emit({i}, {j});
    for (int i = 1; i < 6; i++)
        for (int j = i; j < 6; j++) emit({i, j}, {});
    for (int i = 1; i < 6; i++)
        for (int j = i; j < 6; j++)
            for (int k = 1; k < 6; k++) emit({i, j}, {k});
    for (int i = 1; i < 6; i++)
        for (int j = i; j < 6; j++)
            for (int k = j; k < 6; k++) emit({i, j, k}, {});
    // With two extra pieces on each side, a pairing and its mirror image would both appear.
    // Starting k at i, and l at j when k equals i, keeps one: KQRvKQB is visited, KQBvKQR is not.
    for (int i = 1; i < 6; i++)
        for (int j = i; j < 6; j++)
            for (int k = i; k < 6; k++)
                for (int l = (i == k) ? j : k; l < 6; l++) emit({i, j}, {k, l});
    for (int i = 1; i < 6; i++)
        for (int j = i; j < 6; j++)
            for (int k = j; k < 6; k++)
                for (int l = 1; l < 6; l++) emit({i, j, k}, {l});
    for (int i = 1; i < 6; i++)
        for (int j = i; j < 6; j++)
            for (int k = j; k < 6; k++)
                for (int l = k; l < 6; l++) emit({i, j, k, l}, {});
}

void initTablebases(const char* value) {
    if (!initialized) {
        init_indices();
        initialized = 1;
    } else {
        releaseRegistry();
    }
    // Previous tables are already released by now, so an empty value simply unloads them.
    if (!value || !*value || std::strcmp(value, "<empty>") == 0) {
        emptyRegistry();
        return;
    }
    splitPaths(value);
    createSystemMutex(&TB_MUTEX);
    emptyRegistry();
    // The .rtbw file alone decides registration; other extensions are not checked here.
    forEachSignature([](const char* name) {
        if (open_tb(name, ".rtbw")) register_tb(name);
    });
    std::printf("info string found %d tablebases\n", TBnum_piece + TBnum_pawn);
    std::fflush(stdout);
}

void init_tb(const char* paths) { initTablebases(paths); }
