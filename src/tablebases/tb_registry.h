// The registry of table signatures found in the SyzygyPath directories: material keys, file names,
// the hash from material key to entry, and opening and mapping table files.
#pragma once

#include <cstdint>

#include "tablebases/tb_types.h"

extern TablebaseEntry TB_piece[TBMAX_PIECE];
extern TablebaseEntry TB_pawn[TBMAX_PAWN];
extern int TBnum_piece;
extern int TBnum_pawn;
extern TBHashSlot TB_hash[TB_HASH_BUCKETS][HSHMAX];
extern DTZSlot DTZ_table[DTZ_ENTRIES];
extern const char pchr[7];

// Rebuilds the registry from an option value: ';'-separated directories, or "<empty>".
void initTablebases(const char* value);

// Registers one signature from its file name without extension, e.g. "KQvKR".
void register_tb(const char* name);
void add_to_hash(TablebaseEntry* entry, uint64_t key);

// The slot holding `key`, or null.
TBHashSlot* find_hash_slot(uint64_t key);

uint64_t calc_key(const TBPosition& pos, int mirror);
// Writes the signature's file name (at most 16 bytes with the terminator), white first unless mirror.
void prt_str(const TBPosition& pos, char* name, int mirror);

// Whether some directory holds name + extension (candidate paths longer than 259 characters end the search).
bool open_tb(const char* name, const char* extension);
// Maps the first name + extension found in the directories; false when none holds it. An empty
// file maps to a view of size 0.
bool map_file(const char* name, const char* extension, MappedFile* mapping);
// Unmaps and closes, printing the system's error codes of steps that fail.
void release_mapping(MappedFile* mapping);
// Unmaps and frees a DTZ cache entry (null is ignored).
void freeDTZEntry(DTZEntry* entry);
