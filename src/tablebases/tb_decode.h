// Table files: parsing a mapped file into its sub-tables and decoding the value stored at an index.
#pragma once

#include <cstdint>

#include "tablebases/tb_types.h"

constexpr uint32_t WDL_MAGIC = 0x5D23E871u;
constexpr uint32_t DTZ_MAGIC = 0xA50C66D7u;

// Parses a mapped WDL file into the entry's layouts and decoders. False when the file is not a
// sound table of the entry's signature; nothing stays allocated then.
bool load_wdl_table(TablebaseEntry* entry, const uint8_t* data, uint64_t size);
// The same for a DTZ file, with its value maps.
bool load_dtz_table(DTZEntry* entry, const uint8_t* data, uint64_t size);

// Releases the decoders of every sub-table.
void free_decoders(FileLayout* files);

// The stored byte at position index `idx`, or -1 when the table turns out to be damaged there.
int decompress_pairs(const PairsDecoder* d, uint64_t idx);
