// Position indexing: the symmetry tables, the index layout of a sub-table and the encoders that turn
// a list of piece squares into a table index.
#pragma once

#include <cstdint>

#include "tablebases/tb_types.h"

extern int8_t offdiag[64];
extern uint8_t flipdiag[64];
extern uint8_t triangle[64];
extern uint8_t lower[64];
extern uint8_t diag[64];
extern int16_t KK_idx[10][64];
extern uint8_t flap[64];
extern uint8_t ptwist[64];
extern const uint8_t file_to_file[8];
extern const int32_t pivfac[3];
extern uint64_t binomial[5][64];
extern uint64_t pawnidx[5][24];
extern uint64_t pfactor[5][4];

// Fills the symmetry and combination tables; done once, at the first SyzygyPath setting.
void init_indices();

// Ways to choose k of n squares, for k = 1..5 (0 when n < k).
inline uint64_t choose(int n, int k) { return n < 0 ? 0 : binomial[k - 1][n]; }

// Group sizes, multipliers and the table size of one side of a sub-table, from its piece codes and
// the order nibbles (`order2` 15 when only one colour has pawns). Returns false when the codes and
// orders cannot describe a layout of `shape` (a damaged file).
bool setup_layout(const TableShape& shape, FileLayout& layout, int side, int order, int order2, int file);

// The index of the squares `pos` (reordered and mirrored in place).
uint64_t encode_piece(const TableShape& shape, const uint8_t* groupSizes, int* pos, const int32_t* multipliers);
uint64_t encode_pawn(const TableShape& shape, const uint8_t* groupSizes, int* pos, const int32_t* multipliers);
