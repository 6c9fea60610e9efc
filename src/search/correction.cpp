#include "search/correction.h"

#include <algorithm>

#include "search/history.h"
#include "search/node_steps.h"
#include "search/thread.h"
#include "search/tt.h"

namespace {

// A key of one side's pieces other than pawns, from their bitboards: they change far less often
// than the full key, so positions that share them share what the search learnt of them.
uint64_t pieceKey(const Board& board, int colour) {
    uint64_t key = 0;
    for (int type = KNIGHT; type <= KING; type++) {
        key = (key ^ (board.byColour[colour] & board.byType[type])) * 0x9E3779B97F4A7C15ull;
        key ^= key >> 29;
    }
    return key;
}

// The pawns alone, both colours: the pawn-king key would split one structure by the kings' squares.
uint64_t pawnKey(const Board& board) {
    uint64_t key = (board.byColour[WHITE] & board.byType[PAWN]) * 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
    key = (key ^ (board.byColour[BLACK] & board.byType[PAWN])) * 0xBF58476D1CE4E5B9ull;
    return key ^ (key >> 31);
}

int slotOf(uint64_t key) { return static_cast<int>(key & (CORRECTION_ENTRIES - 1)); }

// The four entries of the node at `height`; the continuation entry is null where either of the two
// moves before is missing or the null move.
struct CorrectionEntries {
    int16_t* pawns;
    int16_t* whitePieces;
    int16_t* blackPieces;
    int16_t* continuation;
};

CorrectionEntries entriesOf(SearchThread& thread, int height) {
    CorrectionTables& tables = thread.correction;
    const Board& board = thread.board;
    const int side = board.sideToMove;
    CorrectionEntries e{&tables.pawns[side][slotOf(pawnKey(board))],
                        &tables.pieces[side][WHITE][slotOf(pieceKey(board, WHITE))],
                        &tables.pieces[side][BLACK][slotOf(pieceKey(board, BLACK))], nullptr};
    Move last = thread.moveStack[height - 1], before = thread.moveStack[height - 2];
    if (previousMoveCounts(last) && previousMoveCounts(before))
        e.continuation = &tables.continuation[thread.pieceStack[height - 2]][toSquare(before)]
                                             [thread.pieceStack[height - 1]][toSquare(last)];
    return e;
}

// An entry's bound: CorrectionLimit centipawns.
int entryLimit(const SearchThread& thread) { return CORRECTION_GRAIN * thread.values->value[CORRECTION_LIMIT]; }

// Moves an entry `weight` 1024ths of the way to `target`.
void learn(int16_t* entry, int target, int weight, int limit) {
    if (!entry) return;
    // Rounded to the nearest, so that shallow results still move an entry close to its target.
    int value = *entry + ((target - *entry) * weight + (target > *entry ? 512 : -512)) / 1024;
    *entry = static_cast<int16_t>(std::clamp(value, -limit, limit));
}

}  // namespace

// Each table learns the whole distance, so the correction is their weighted mean; weights in
// sixteenths.
int correctedEval(SearchThread& thread, int height, int rawEval) {
    const int* values = thread.values->value;
    CorrectionEntries e = entriesOf(thread, height);
    int sum = values[CORRECTION_PAWN_WEIGHT] * *e.pawns +
              values[CORRECTION_PIECE_WEIGHT] * (*e.whitePieces + *e.blackPieces) +
              (e.continuation ? values[CORRECTION_CONTINUATION_WEIGHT] * *e.continuation : 0);
    int value = rawEval + sum / (16 * CORRECTION_GRAIN);
    return std::clamp(value, -STATIC_EVAL_LIMIT, STATIC_EVAL_LIMIT);
}

void updateCorrection(SearchThread& thread, int height, int depth, int best, int rawEval, int corrected,
                      int bound) {
    if ((bound == BOUND_LOWER && best <= corrected) || (bound == BOUND_UPPER && best >= corrected)) return;
    const int limit = entryLimit(thread);
    int target = std::clamp((best - rawEval) * CORRECTION_GRAIN, -limit, limit);
    // (depth + 1)^2 1024ths of the way, at most CorrectionRateLimit.
    int weight = std::min(depth * depth + 2 * depth + 1, thread.values->value[CORRECTION_RATE_LIMIT]);
    CorrectionEntries e = entriesOf(thread, height);
    learn(e.pawns, target, weight, limit);
    learn(e.whitePieces, target, weight, limit);
    learn(e.blackPieces, target, weight, limit);
    learn(e.continuation, target, weight, limit);
}
