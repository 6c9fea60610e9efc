/*
 * Answers win/draw/loss and distance-to-zeroing questions about a position from the mapped Syzygy
 * tables. A probe finds the table by material key, orients the position as the table stores it,
 * turns the piece squares into an index and decodes the value there, loading the file on first
 * use. The stored values leave out en passant and may understate a position where a capture does
 * better, so a small capture search wraps the table read, and probe_wdl and probe_dtz then weigh
 * in the en-passant captures. Failure travels through *success, which the entry points set to 1
 * and the helpers clear to 0; after each nested probe it must be tested before the value is used.
 * WDL loading is guarded by TB_MUTEX, while the DTZ cache is reordered without a lock, so DTZ
 * probes must not run at the same time.
 */
#include "tablebases/tb_probe.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "board/attacks.h"
#include "tablebases/tb_decode.h"
#include "tablebases/tb_index.h"
#include "tablebases/tb_registry.h"

// Indexed by wdl + 2: the distance of a result reached by a zeroing move now. A win (2) gives 1, a
// cursed win (1) gives 101, a blessed loss (-1) gives -101.
const int wdl_to_dtz[5] = {-1, -101, 0, 101, 1};
// Indexed by wdl + 2: which of a file's value maps serves that result. The draw entry is only a
// filler, since draws return before the DTZ table is read.
const int wdl_to_map[5] = {1, 3, 0, 2, 0};
// Indexed by wdl + 2: the flag bit that says the stored distance is already in plies. Only full
// wins and losses have one; the zeros make read_dtz_table double the value.
const uint8_t pa_flags[5] = {8, 0, 0, 0, 4};

static int DTZ_CACHE_SIZE = DTZ_ENTRIES;

// Clamps to 1..DTZ_ENTRIES. At least one slot must remain, because cacheDTZEntry loads into slot 0
// and evicts slot DTZ_CACHE_SIZE - 1.
void setDTZCacheSize(int slots) { DTZ_CACHE_SIZE = slots < 1 ? 1 : slots > DTZ_ENTRIES ? DTZ_ENTRIES : slots; }

static uint64_t occupancy(const TBPosition& pos) { return pos.byWhite | pos.byBlack; }
static uint64_t ourPieces(const TBPosition& pos) { return pos.whiteToMove ? pos.byWhite : pos.byBlack; }
static uint64_t theirPieces(const TBPosition& pos) { return pos.whiteToMove ? pos.byBlack : pos.byWhite; }
static int moverColour(const TBPosition& pos) { return pos.whiteToMove ? WHITE : BLACK; }

// The pieces of table piece code `code` (colour = code >> 3, type = code & 7, 1 pawn .. 6 king).
static uint64_t get_pieces(const TBPosition& pos, int code) {
    uint64_t colour = (code >> 3) ? pos.byBlack : pos.byWhite;
    switch (code & 7) {
    case 1: return pos.pawnSet & colour;
    case 2: return pos.knightSet & colour;
    case 3: return pos.bishopSet & colour;
    case 4: return pos.rookSet & colour;
    case 5: return pos.queenSet & colour;
    case 6: return pos.kingSet & colour;
    default: return 0;
    }
}

// Whether `sq` is attacked by the pieces of `by` (1 white, 0 black), kings optional.
static bool squareAttacked(const TBPosition& pos, int sq, bool byWhite, bool withKing) {
    uint64_t them = byWhite ? pos.byWhite : pos.byBlack;
    uint64_t occ = occupancy(pos);
    // Legality tests need the enemy king counted, since kings may not stand side by side; a plain
    // check test leaves it out.
    if (withKing && (KingAttacks[sq] & pos.kingSet & them)) return true;
    if (rookAttacks(sq, occ) & (pos.rookSet | pos.queenSet) & them) return true;
    if (bishopAttacks(sq, occ) & (pos.bishopSet | pos.queenSet) & them) return true;
    if (KnightAttacks[sq] & pos.knightSet & them) return true;
    // a pawn of `them` attacks sq when a pawn of the other colour on sq would attack it
    return (PawnAttacks[byWhite ? BLACK : WHITE][sq] & pos.pawnSet & them) != 0;
}

bool gives_check_to_mover(const TBPosition& pos) {
    uint64_t king = pos.kingSet & ourPieces(pos);
    if (!king) return false;
    return squareAttacked(pos, lsb(king), !pos.whiteToMove, false);
}

// A target of 0 means there is none, as a1 can never be an en-passant square. The pawn test
// matters because a piece may also move to that square, and that is an ordinary move.
bool is_en_passant(const TBPosition& pos, TBMove move) {
    return pos.epTarget && tbMoveTo(move) == pos.epTarget &&
           testBit(pos.pawnSet & ourPieces(pos), tbMoveFrom(move));
}

static TBMove* addTargets(TBMove* moves, int from, uint64_t targets) {
    while (targets) *moves++ = makeTBMove(from, popLsb(targets));
    return moves;
}

// Adds one move, or all four promotions when `to` is on a last rank. The caller's array must have
// room for them; nothing here checks its end.
static TBMove* addPawnMove(TBMove* moves, int from, int to) {
    if (rankOf(to) == 0 || rankOf(to) == 7) {
        *moves++ = makeTBMove(from, to, TB_PROMOTE_QUEEN);
        *moves++ = makeTBMove(from, to, TB_PROMOTE_KNIGHT);
        *moves++ = makeTBMove(from, to, TB_PROMOTE_ROOK);
        *moves++ = makeTBMove(from, to, TB_PROMOTE_BISHOP);
    } else {
        *moves++ = makeTBMove(from, to);
    }
    return moves;
}

// King, queen, rook, bishop and knight moves onto `allowed`, sources and targets ascending.
static TBMove* genPieceMoves(const TBPosition& pos, TBMove* moves, uint64_t allowed) {
    const uint64_t us = ourPieces(pos), occ = occupancy(pos);
    for (uint64_t b = pos.kingSet & us; b;) {
        int from = popLsb(b);
        moves = addTargets(moves, from, KingAttacks[from] & allowed);
    }
    for (uint64_t b = pos.queenSet & us; b;) {
        int from = popLsb(b);
        moves = addTargets(moves, from, queenAttacks(from, occ) & allowed);
    }
    for (uint64_t b = pos.rookSet & us; b;) {
        int from = popLsb(b);
        moves = addTargets(moves, from, rookAttacks(from, occ) & allowed);
    }
    for (uint64_t b = pos.bishopSet & us; b;) {
        int from = popLsb(b);
        moves = addTargets(moves, from, bishopAttacks(from, occ) & allowed);
    }
    for (uint64_t b = pos.knightSet & us; b;) {
        int from = popLsb(b);
        moves = addTargets(moves, from, KnightAttacks[from] & allowed);
    }
    return moves;
}

static int pushDirection(const TBPosition& pos) { return pos.whiteToMove ? 8 : -8; }
static bool onSecondRank(const TBPosition& pos, int sq) { return rankOf(sq) == (pos.whiteToMove ? 1 : 6); }
static bool onSeventhRank(const TBPosition& pos, int sq) { return rankOf(sq) == (pos.whiteToMove ? 6 : 1); }

// Whether the pawn attacks the target square. A pin can still make the capture illegal, which
// do_move finds out.
static bool attacksEpTarget(const TBPosition& pos, int pawn) {
    return pos.epTarget && testBit(PawnAttacks[moverColour(pos)][pawn], pos.epTarget);
}

// Fills `moves` with pseudo-legal moves and returns the end of the list. Castling is not
// generated. Callers filter each move through do_move.
TBMove* gen_moves(const TBPosition& pos, TBMove* moves) {
    const uint64_t us = ourPieces(pos), them = theirPieces(pos), occ = occupancy(pos);
    moves = genPieceMoves(pos, moves, ~us);
    const int up = pushDirection(pos);
    for (uint64_t b = pos.pawnSet & us; b;) {
        int from = popLsb(b);
        if (attacksEpTarget(pos, from)) *moves++ = makeTBMove(from, pos.epTarget);
        uint64_t targets = PawnAttacks[moverColour(pos)][from] & them;
        int single = from + up;
        if (!testBit(occ, single)) {
            targets |= squareBit(single);
            // The double push is looked at only when the single step is free, and the rank test
            // comes first so that `single + up` stays on the board.
            if (onSecondRank(pos, from) && !testBit(occ, single + up)) targets |= squareBit(single + up);
        }
        while (targets) moves = addPawnMove(moves, from, popLsb(targets));
    }
    return moves;
}

// Captures and promotions, in the order of gen_moves.
static TBMove* gen_captures(const TBPosition& pos, TBMove* moves) {
    const uint64_t us = ourPieces(pos), them = theirPieces(pos), occ = occupancy(pos);
    moves = genPieceMoves(pos, moves, them);
    const int up = pushDirection(pos);
    for (uint64_t b = pos.pawnSet & us; b;) {
        int from = popLsb(b);
        if (attacksEpTarget(pos, from)) *moves++ = makeTBMove(from, pos.epTarget);
        for (uint64_t targets = PawnAttacks[moverColour(pos)][from] & them; targets;)
            moves = addPawnMove(moves, from, popLsb(targets));
        // Quiet promotions belong here too: they change the material and reset the counter just as
        // a capture does.
        if (onSeventhRank(pos, from) && !testBit(occ, from + up)) moves = addPawnMove(moves, from, from + up);
    }
    return moves;
}

// Writes the position after `move` to *out and returns whether the move was legal. *out must not
// be `pos` itself, which is still read after *out has been changed. On false, *out holds the
// illegal position and must not be used.
bool do_move(TBPosition* out, const TBPosition& pos, TBMove move) {
    const int from = tbMoveFrom(move), to = tbMoveTo(move), promotion = tbMovePromotion(move);
    const uint64_t fromBit = squareBit(from), toBit = squareBit(to), both = fromBit | toBit;
    // Walks the bitboards as an array, so the struct must keep its eight uint64_t sets next to
    // each other, starting with byWhite.
    const uint64_t* in = &pos.byWhite;
    uint64_t* sets = &out->byWhite;
    // Clears both squares in every set, which also removes a captured piece, then sets `to` in the
    // sets that held `from`. For a white rook taking a black knight, byWhite and rookSet gain
    // `to`, while byBlack and knightSet lose it.
    for (int i = 0; i < 8; i++) sets[i] = (in[i] & ~both) | ((in[i] & fromBit) ? toBit : 0);
    out->whiteToMove = !pos.whiteToMove;
    out->epTarget = 0;
    const bool moverIsPawn = (pos.pawnSet & fromBit) != 0;
    if (promotion) {
        // The loop above carried the pawn to the last rank; it has to leave pawnSet before the new
        // piece is entered.
        out->pawnSet &= ~toBit;
        switch (promotion) {
        case TB_PROMOTE_QUEEN: out->queenSet |= toBit; break;
        case TB_PROMOTE_ROOK: out->rookSet |= toBit; break;
        case TB_PROMOTE_BISHOP: out->bishopSet |= toBit; break;
        default: out->knightSet |= toBit; break;
        }
        out->halfmoves = 0;
    } else if (moverIsPawn) {
        out->halfmoves = 0;
        if (pos.whiteToMove && to == from + 16 && rankOf(from) == 1) {
            // The target is recorded only when an enemy pawn stands ready to capture there, so a
            // nonzero epTarget tells the probes that en passant needs a look. A white pawn on
            // `from + 8` attacks exactly the squares from which black pawns attack it.
            if (PawnAttacks[WHITE][from + 8] & pos.pawnSet & pos.byBlack) out->epTarget = static_cast<uint8_t>(from + 8);
        } else if (!pos.whiteToMove && to == from - 16 && rankOf(from) == 6) {
            if (PawnAttacks[BLACK][from - 8] & pos.pawnSet & pos.byWhite) out->epTarget = static_cast<uint8_t>(from - 8);
        } else if (pos.epTarget && to == pos.epTarget) {
            // The captured pawn stands one rank behind the target, so the loop over the sets did
            // not remove it.
            uint64_t captured = squareBit(pos.whiteToMove ? to - 8 : to + 8);
            out->byWhite &= ~captured;
            out->byBlack &= ~captured;
            out->pawnSet &= ~captured;
        }
    } else {
        // The counter saturates: wrapping to 0 would pass for a zeroing move.
        out->halfmoves = testBit(occupancy(pos), to) ? 0 : pos.halfmoves == 255 ? 255 : static_cast<uint8_t>(pos.halfmoves + 1);
    }
    uint64_t moverKing = out->kingSet & (pos.whiteToMove ? out->byWhite : out->byBlack);
    if (!moverKing) return false;
    // Kings count as attackers here, so a move that puts the two kings side by side is refused.
    return !squareAttacked(*out, lsb(moverKing), !pos.whiteToMove, true);
}

bool is_checkmate(const TBPosition& pos) {
    if (!gives_check_to_mover(pos)) return false;
    TBMove moves[TB_MAX_MOVES];
    TBMove* end = gen_moves(pos, moves);
    TBPosition next;
    for (TBMove* m = moves; m < end; m++)
        if (do_move(&next, pos, *m)) return false;
    return true;
}

// Tells whether en passant is the only legal way to move. The tables know nothing of en passant
// and see such a position as stalemate or mate.
bool has_non_ep_legal_move(const TBPosition& pos) {
    TBMove moves[TB_MAX_MOVES];
    TBMove* end = gen_moves(pos, moves);
    TBPosition next;
    for (TBMove* m = moves; m < end; m++)
        if (!is_en_passant(pos, *m) && do_move(&next, pos, *m)) return true;
    return false;
}

// ---- Choosing the orientation and computing the index of a position in a table ----

struct Orientation {
    // Which side-to-move half of the table to read: 0 or 1.
    int side;
    // XORed into a piece code: 8 swaps the colours, so code 5 (white queen) becomes 13 (black
    // queen).
    int colourFlip;
    // XORed into a square: 56 mirrors the ranks, so square 8 (a2) becomes 48 (a7).
    int squareFlip;
};

// `key` is the position's own material key, `tableKey` that of the table's name.
static Orientation orientationOf(const TBPosition& pos, uint64_t key, uint64_t tableKey, bool symmetric) {
    // With equal material on both sides the table holds one side to move only, so a position with
    // Black to move is turned into its colour-swapped mirror image.
    if (symmetric) {
        int flip = pos.whiteToMove ? 0 : 1;
        return Orientation{0, 8 * flip, 56 * flip};
    }
    if (key == tableKey) return Orientation{pos.whiteToMove ? 0 : 1, 0, 0};
    // The table is named with the colours the other way round. Swapping them also swaps the side
    // to move: White to move here reads side 1, the table's Black.
    return Orientation{pos.whiteToMove ? 1 : 0, 8, 56};
}

// Appends the squares of list positions from `i` on; false when the list does not fit the pieces.
static bool collectSquares(const TBPosition& pos, const uint8_t* codes, int i, int n, int colourFlip,
                           int squareFlip, int* squares) {
    while (i < n) {
        // Equal pieces share one code and are collected together, so `i` advances by their number:
        // with two rooks it moves on by 2 and skips the second rook code.
        uint64_t b = get_pieces(pos, codes[i] ^ colourFlip);
        if (!b) return false;
        while (b) {
            if (i >= n) return false;
            squares[i++] = popLsb(b) ^ squareFlip;
        }
    }
    return true;
}

// The sub-table (pawn file) of a position and its index there; false when the position cannot be
// placed in the table.
static bool locate(const TBPosition& pos, const TableShape& shape, const FileLayout* files, const Orientation& o,
                   int* file, uint64_t* index) {
    // Filled below as far as the table's pieces go; zeroed so that no path reads an unset square.
    int squares[TB_PIECES] = {};
    const int n = shape.pieceCount;
    if (!shape.hasPawns) {
        // No square flip is passed for a pawnless table, as such a table does not depend on which
        // way the board faces; only the colours have to match.
        if (!collectSquares(pos, files[0].pieceCodes[o.side], 0, n, o.colourFlip, 0, squares)) return false;
        *file = 0;
        *index = encode_piece(shape, files[0].groupSizes[o.side], squares, files[0].multipliers[o.side]);
        return true;
    }
    const int leading = shape.pawnCounts[0];
    // The leading pawns have the same code in every sub-table, so file 0 can name them before the
    // right file is known.
    uint64_t pawns = get_pieces(pos, files[0].pieceCodes[0][0] ^ o.colourFlip);
    if (popcount(pawns) != leading) return false;
    for (int i = 0; pawns; i++) squares[i] = popLsb(pawns) ^ o.squareFlip;
    for (int i = 1; i < leading; i++)
        if (flap[squares[0]] > flap[squares[i]]) {
            int t = squares[0];
            squares[0] = squares[i];
            squares[i] = t;
        }
    const int f = file_to_file[squares[0] & 7];
    if (!collectSquares(pos, files[f].pieceCodes[o.side], leading, n, o.colourFlip, o.squareFlip, squares))
        return false;
    *file = f;
    *index = encode_pawn(shape, files[f].groupSizes[o.side], squares, files[f].multipliers[o.side]);
    return true;
}

// The atomic exchange lets just one caller per table print the message, however many threads meet
// the damage.
static void reportDamage(std::atomic<uint8_t>& reported) {
    if (!reported.exchange(1, std::memory_order_relaxed)) std::fprintf(stderr, "Corrupted table.\n");
}

// ---- WDL tables ----

// Maps and parses the entry's file; called with TB_MUTEX held. False when the material is forgotten.
static bool loadWDLEntry(const TBPosition& pos, TBHashSlot* slot, TablebaseEntry* entry, uint64_t key) {
    char name[16];
    prt_str(pos, name, key != entry->key);
    if (!map_file(name, ".rtbw", &entry->mapping)) {
        std::fprintf(stderr, "Could not find %s.rtbw\n", name);
        // Clearing the key drops the material, so a file that cannot be used is not tried on every
        // later probe.
        slot->key.store(0, std::memory_order_release);
        return false;
    }
    if (!load_wdl_table(entry, entry->mapping.view, entry->mapping.size)) {
        std::fprintf(stderr, "Corrupted table.\n");
        release_mapping(&entry->mapping);
        entry->data = nullptr;
        slot->key.store(0, std::memory_order_release);
        return false;
    }
    entry->data = entry->mapping.view;
    // This must be the last store. Its release order pairs with the acquire load in
    // read_wdl_table, so a thread that sees ready = 1 also sees the finished layouts and decoders.
    entry->ready.store(1, std::memory_order_release);
    return true;
}

// Returns the plain table value, -2..2, with no captures considered. *success is written only on
// failure, so the caller must have set it to a nonzero value.
static int read_wdl_table(const TBPosition& pos, int* success) {
    uint64_t key = calc_key(pos, 0);
    // A zero key reads as a draw without any table, leaving *success as it was.
    if (key == 0) return 0;
    TBHashSlot* slot = find_hash_slot(key);
    if (!slot) {
        *success = 0;
        return 0;
    }
    TablebaseEntry* entry = slot->entry;
    if (!entry->ready.load(std::memory_order_acquire)) {
        lockSystemMutex(&TB_MUTEX);
        // Another thread may have loaded the table while this one waited for the mutex, hence the
        // second look at `ready`.
        bool ready = entry->ready.load(std::memory_order_acquire) || loadWDLEntry(pos, slot, entry, key);
        unlockSystemMutex(&TB_MUTEX);
        if (!ready) {
            *success = 0;
            return 0;
        }
    }
    Orientation o = orientationOf(pos, key, entry->key, entry->shape.symmetric);
    int file;
    uint64_t index;
    int stored = -1;
    if (locate(pos, entry->shape, entry->files, o, &file, &index))
        stored = decompress_pairs(entry->files[file].decoders[o.side], index);
    // A WDL table can hold only 0..4, which become -2..2 below. Anything else, including -1 from
    // the decoder, counts as damage.
    if (stored < 0 || stored > 4) {
        reportDamage(entry->damageReported);
        *success = 0;
        return 0;
    }
    return stored - 2;
}

// Searches captures and promotions with alpha-beta and uses the table value as the standing
// alternative. *success must be nonzero on entry. With the full window -2..2, *success = 2 on
// return means that a capture or promotion wins, possibly as a cursed win; with a raised alpha
// only 0 versus nonzero has meaning.
int probe_ab(const TBPosition& pos, int alpha, int beta, int* success) {
    TBMove moves[TB_MAX_MOVES];
    TBMove* end = gen_captures(pos, moves);
    TBPosition next;
    for (TBMove* m = moves; m < end; m++) {
        // En passant is left to the callers. Captures and promotions leave epTarget 0, so the
        // recursion never meets it.
        if (is_en_passant(pos, *m) || !do_move(&next, pos, *m)) continue;
        int v = -probe_ab(next, -beta, -alpha, success);
        if (*success == 0) return 0;
        if (v > alpha) {
            if (v >= beta) {
                *success = 2;
                return v;
            }
            alpha = v;
        }
    }
    int v = read_wdl_table(pos, success);
    if (*success == 0) return 0;
    // On a tie the capture's result stands. If captures raised alpha to 1 and the table says 0,
    // the result is 1 with *success 2; if both are 0, it is 0 with *success 1.
    if (alpha >= v) {
        *success = 1 + (alpha > 0 ? 1 : 0);
        return alpha;
    }
    *success = 1;
    return v;
}

// The best result of the legal en-passant captures (-3 when there is none), or 0 with *success 0.
static int bestEnPassant(const TBPosition& pos, int* success) {
    int best = -3;
    TBPosition next;
    for (uint64_t b = pos.pawnSet & ourPieces(pos); b;) {
        int from = popLsb(b);
        if (!attacksEpTarget(pos, from)) continue;
        if (!do_move(&next, pos, makeTBMove(from, pos.epTarget))) continue;
        int v = -probe_ab(next, -2, 2, success);
        if (*success == 0) return 0;
        if (v > best) best = v;
    }
    return best;
}

// The value v leaves en passant out. A capture at least as good replaces it; a worse one matters
// only when v is 0 because no other legal move exists.
int probe_wdl(const TBPosition& pos, int* success) {
    *success = 1;
    int v = probe_ab(pos, -2, 2, success);
    if (*success == 0) return 0;
    if (pos.epTarget == 0) return v;
    int best = bestEnPassant(pos, success);
    if (*success == 0) return 0;
    if (best == -3) return v;
    if (best >= v) return best;
    if (v != 0) return v;
    // A table draw may be a false stalemate. If en passant is the only legal move, it is forced
    // and its losing result counts.
    return has_non_ep_legal_move(pos) ? 0 : best;
}

// ---- DTZ tables ----

static DTZEntry* loadDTZEntry(const TablebaseEntry* wdl, const char* name) {
    DTZEntry* entry = new (std::nothrow) DTZEntry{};
    if (!entry) return nullptr;
    // Key and shape come from the WDL entry and must be in place before load_dtz_table, which
    // parses the file for that signature.
    entry->key = wdl->key;
    entry->shape = wdl->shape;
    if (!map_file(name, ".rtbz", &entry->mapping)) {
        delete entry;
        return nullptr;
    }
    if (!load_dtz_table(entry, entry->mapping.view, entry->mapping.size)) {
        std::fprintf(stderr, "Corrupted table.\n");
        freeDTZEntry(entry);
        return nullptr;
    }
    entry->data = entry->mapping.view;
    return entry;
}

// Brings the DTZ table of pos's material to slot 0, loading it when it is not cached.
static bool cacheDTZEntry(const TBPosition& pos) {
    uint64_t key = calc_key(pos, 0);
    if (DTZ_table[0].key1 == key || DTZ_table[0].key2 == key) return true;
    for (int i = 1; i < DTZ_CACHE_SIZE; i++)
        if (DTZ_table[i].key1 == key) {
            DTZSlot hit = DTZ_table[i];
            for (int j = i; j > 0; j--) DTZ_table[j] = DTZ_table[j - 1];
            DTZ_table[0] = hit;
            return true;
        }
    TBHashSlot* slot = find_hash_slot(key);
    if (!slot) return false;
    const TablebaseEntry* wdl = slot->entry;
    int mirror = key != wdl->key;
    char name[16];
    prt_str(pos, name, mirror);
    const int last = DTZ_CACHE_SIZE - 1;
    // The oldest entry is released before the shift overwrites its slot. With a cache of one slot,
    // that is slot 0 itself and the shift does nothing.
    freeDTZEntry(DTZ_table[last].entry);
    DTZ_table[last].entry = nullptr;
    for (int j = last; j > 0; j--) DTZ_table[j] = DTZ_table[j - 1];
    DTZ_table[0] = DTZSlot{calc_key(pos, mirror), calc_key(pos, !mirror), nullptr};
    // A failed load stays in the slot as a null entry, so repeated probes of this material do not
    // search for the file again.
    DTZ_table[0].entry = loadDTZEntry(wdl, name);
    return true;
}

// The stored distance of pos (side to move as the table stores it); *success -1 when the table
// holds the other side to move only.
static int read_dtz_table(const TBPosition& pos, int wdl, int* success) {
    if (!cacheDTZEntry(pos) || !DTZ_table[0].entry) {
        *success = 0;
        return 0;
    }
    DTZEntry* entry = DTZ_table[0].entry;
    Orientation o = orientationOf(pos, calc_key(pos, 0), entry->key, entry->shape.symmetric);
    int file;
    uint64_t index;
    // The side chosen for the index is always 0: a DTZ file stores one side to move.
    Orientation stored = o;
    stored.side = 0;
    if (!locate(pos, entry->shape, entry->files, stored, &file, &index)) {
        *success = 0;
        return 0;
    }
    // The flags are kept per pawn file, so the position has to be located before the stored side
    // to move can be checked.
    const uint8_t flags = entry->dtzFlags[file];
    if ((flags & 1) != o.side && !entry->shape.symmetric) {
        *success = -1;
        return 0;
    }
    int res = decompress_pairs(entry->files[file].decoders[0], index);
    // With this flag the decoded number is an index into the value map for this result. The bounds
    // check keeps a damaged file from reading past the maps.
    if (res >= 0 && (flags & 2)) {
        uint64_t at = static_cast<uint64_t>(entry->mapStart[file][wdl_to_map[wdl + 2]]) + static_cast<uint64_t>(res);
        res = at < entry->valueMapSize ? entry->valueMaps[at] : -1;
    }
    if (res < 0) {
        reportDamage(entry->damageReported);
        *success = 0;
        return 0;
    }
    // Doubles a distance that is not stored in plies, and always for cursed wins and blessed
    // losses. A win decoded as 10 without flag 4 becomes 20, and with the final ply added by the
    // caller 21.
    if (!(flags & pa_flags[wdl + 2]) || (wdl & 1)) res *= 2;
    return res;
}

// The distance of a result that a zeroing move achieves now.
static int immediateDTZ(int wdl) { return wdl == 2 ? 1 : 101; }

// The signed distance to the next zeroing move or mate, ignoring en passant in `pos` itself. The
// order matters: a winning capture or pawn push is answered first, because the table need not hold
// a useful distance for such a position.
static int dtzWithoutEnPassant(const TBPosition& pos, int* success) {
    int wdl = probe_ab(pos, -2, 2, success);
    if (*success == 0) return 0;
    if (wdl == 0) return 0;
    // With the full window this happens only for wdl 1 or 2.
    if (*success == 2) return immediateDTZ(wdl);

    TBPosition next;
    TBMove moves[TB_MAX_MOVES];
    if (wdl > 0) {
        // A pawn push that keeps the win zeroes the counter at once.
        const uint64_t occ = occupancy(pos);
        const int up = pushDirection(pos);
        TBMove* end = moves;
        for (uint64_t b = pos.pawnSet & ourPieces(pos); b;) {
            int from = popLsb(b);
            int single = from + up;
            if (testBit(occ, single)) continue;
            end = addPawnMove(end, from, single);
            if (onSecondRank(pos, from) && !testBit(occ, single + up)) end = addPawnMove(end, from, single + up);
        }
        for (TBMove* m = moves; m < end; m++) {
            if (!do_move(&next, pos, *m)) continue;
            // The narrow window only asks whether the push keeps the result: for wdl 2 it is
            // -2..-1, where just a lost reply (-2) gives r = 2. A double push that allows en
            // passant needs probe_wdl, since probe_ab would overlook that reply.
            int r = next.epTarget ? -probe_wdl(next, success) : -probe_ab(next, -2, -wdl + 1, success);
            if (*success == 0) return 0;
            if (r == wdl) return immediateDTZ(wdl);
        }
    }

    int stored = read_dtz_table(pos, wdl, success);
    if (*success == 0) return 0;
    if (*success != -1) {
        // Adds the ply to the zeroing move, and 100 when the fifty-move rule spoils the result. A
        // blessed loss with stored 6 gives 107, returned as -107.
        int dtz = 1 + stored + ((wdl & 1) ? 100 : 0);
        return wdl > 0 ? dtz : -dtz;
    }

    // The table stores the other side to move: one ply of search.
    *success = 1;
    // Only quiet moves recurse into probe_dtz. They keep the material and pawns, so the same
    // sub-table answers for the other side and the recursion stops after one ply.
    TBMove* end = gen_moves(pos, moves);
    if (wdl > 0) {
        int best = 0xFFFF;
        for (TBMove* m = moves; m < end; m++) {
            // Zeroing moves are passed over because the captures, promotions and pushes tried
            // above did not keep the win.
            if (!do_move(&next, pos, *m) || next.halfmoves == 0) continue;
            int r = probe_dtz(next, success);
            if (*success == 0) return 0;
            // A mate ends the game on this move, as a zeroing move would: one ply.
            int distance = r < 0 && is_checkmate(next) ? 1 : 1 - r;
            // The winner takes the shortest way: replies of -5 and -9 give 6 and 10, and 6 is
            // kept.
            if (r < 0 && distance < best) best = distance;
        }
        return best;
    }
    // The loser takes the longest way, so the most negative value is kept. -1 also stands when
    // there is no legal move, that is, for mate.
    int best = -1;
    for (TBMove* m = moves; m < end; m++) {
        if (!do_move(&next, pos, *m)) continue;
        int r;
        if (next.halfmoves == 0) {
            if (wdl == -2) r = -1;
            else r = probe_ab(next, 1, 2, success) == 2 ? 0 : -101;
        } else {
            // One more ply for the loser: a reply of 7 gives -8.
            r = -probe_dtz(next, success) - 1;
        }
        if (*success == 0) return 0;
        if (r < best) best = r;
    }
    return best;
}

int probe_dtz(const TBPosition& pos, int* success) {
    *success = 1;
    int v = dtzWithoutEnPassant(pos, success);
    if (*success == 0) return 0;
    if (pos.epTarget == 0) return v;
    bool attacked = false;
    for (uint64_t b = pos.pawnSet & ourPieces(pos); b;) attacked |= attacksEpTarget(pos, popLsb(b));
    if (!attacked) return v;
    // Attacking the target is not enough, as a pinned pawn may not capture; -3 then leaves the
    // table's value as it is.
    int best = bestEnPassant(pos, success);
    if (*success == 0) return 0;
    if (best == -3) return v;
    int epDtz = wdl_to_dtz[best + 2];
    // The branches ask whether en passant improves the result class of v, with ±100 as the border.
    // A blessed loss yields to a draw or win, a loss also to a blessed loss (-101), a cursed win
    // to any win, and a win only to a win in 1.
    if (v < -100) {
        if (epDtz >= 0) v = epDtz;
    } else if (v < 0) {
        if (epDtz >= 0 || epDtz < -100) v = epDtz;
    } else if (v > 100) {
        if (epDtz > 0) v = epDtz;
    } else if (v > 0) {
        // With v = 21 a full win by en passant gives 1 and zeroes the counter at once; a cursed
        // win gives 101 and is ignored.
        if (epDtz == 1) v = epDtz;
    } else if (epDtz >= 0 || !has_non_ep_legal_move(pos)) {
        v = epDtz;
    }
    return v;
}
