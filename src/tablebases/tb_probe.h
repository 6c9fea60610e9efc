// Win/draw/loss and distance-to-zero probes: the prober's own move generator and make-move, the
// capture search around the table reads, and the cache of distance-to-zero tables.
#pragma once

#include "board/board.h"
#include "tablebases/tb_types.h"

// The prober's position for a board, with the given fifty-move counter (kept to 0..255) and
// en-passant target (0 for none).
TBPosition tbPositionFromBoard(const Board& board, int halfmoves, int epTarget);

extern const int wdl_to_dtz[5];
extern const int wdl_to_map[5];
extern const uint8_t pa_flags[5];

// Upper bounds of the prober's move lists (a probed position has at most six pieces).
constexpr int TB_MAX_MOVES = 256;

TBMove* gen_moves(const TBPosition& pos, TBMove* moves);
bool do_move(TBPosition* out, const TBPosition& pos, TBMove move);
bool is_en_passant(const TBPosition& pos, TBMove move);
// Whether the side to move is in check from a rook, bishop, queen, knight or pawn.
bool gives_check_to_mover(const TBPosition& pos);
// In check (from anything but the king) with no legal move.
bool is_checkmate(const TBPosition& pos);
// Whether the side to move has a legal move that is not an en-passant capture.
bool has_non_ep_legal_move(const TBPosition& pos);

int probe_ab(const TBPosition& pos, int alpha, int beta, int* success);
int probe_wdl(const TBPosition& pos, int* success);
int probe_dtz(const TBPosition& pos, int* success);

// Lowers the number of DTZ cache slots in use (1..64); tests use it to reach eviction quickly.
void setDTZCacheSize(int slots);
