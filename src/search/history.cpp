/*
 * Reads and updates the signed score tables that order moves: readHistories scores quiet moves,
 * and after a cut-off the update functions raise the move that caused it and lower the others
 * tried. The quiet tables are indexed from thread.board and from the move and piece stacks below
 * the node, so calls belong to the position before the move is made, with that node's height. The
 * move stack is read four entries back at every height, so entries below height 0 must be
 * readable.
 */
#include "search/history.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Moves the entry |delta|/512 of the way toward +-16384, so it never leaves that range.
void applyHistoryDelta(int16_t& entry, int delta) {
    int e = entry;
    // The pull back grows with the entry: from 0 a delta of 100 gives 3200, and a second one gives
    // 3200 + 3200 - 625 = 5775. At 16384 the two terms cancel.
    e += 32 * delta - (e * std::abs(delta)) / 512;
    entry = static_cast<int16_t>(e);
}

// The cap, reached at depth 20, keeps the delta under 512, which the range of the entries depends
// on.
int historyBonus(int depth) { return std::min(depth * depth, 400); }

// The butterfly entry of a move, split by whether its origin and target are under attack.
template <typename Thread>
auto& butterflyEntry(Thread& thread, int height, Move move) {
    int from = fromSquare(move), to = toSquare(move);
    // Reads and updates at one node must see the same map, or they would use different entries.
    Bitboard threats = thread.threatMaps[height];
    return thread.history[thread.board.sideToMove][testBit(threats, from)][testBit(threats, to)][from][to];
}

}  // namespace

HistoryReadings readHistories(const SearchThread& thread, int height, Move move, int moverType) {
    int to = toSquare(move);
    HistoryReadings readings{butterflyEntry(thread, height, move), 0, 0, 0};
    Move previous = thread.moveStack[height - 1];
    if (previousMoveCounts(previous))
        readings.cmHist = thread.counterMoveHistory[thread.pieceStack[height - 1]][toSquare(previous)][moverType][to];
    Move followed = thread.moveStack[height - 2];
    if (previousMoveCounts(followed))
        readings.fuHist = thread.followUpHistory[thread.pieceStack[height - 2]][toSquare(followed)][moverType][to];
    Move fourBack = thread.moveStack[height - 4];
    if (thread.netRules && previousMoveCounts(fourBack))
        readings.fpHist = thread.fourPlyHistory[thread.pieceStack[height - 4]][toSquare(fourBack)][moverType][to];
    return readings;
}

void updateHistories(SearchThread& thread, int height, int depth, Move bestMove, const Move* quietsTried,
                     int count) {
    const Board& board = thread.board;
    int bonus = historyBonus(depth);
    Move previous = thread.moveStack[height - 1];
    Move followed = thread.moveStack[height - 2];
    Move fourBack = thread.moveStack[height - 4];
    bool hasPrevious = previousMoveCounts(previous);
    bool hasFollowed = previousMoveCounts(followed);
    bool hasFourBack = thread.netRules && previousMoveCounts(fourBack);

    for (int i = 0; i < count; i++) {
        Move m = quietsTried[i];
        int delta = m == bestMove ? bonus : -bonus;
        int to = toSquare(m);
        int moverType = pieceType(board.pieceAt[fromSquare(m)]);
        applyHistoryDelta(butterflyEntry(thread, height, m), delta);
        if (hasPrevious)
            applyHistoryDelta(
                thread.counterMoveHistory[thread.pieceStack[height - 1]][toSquare(previous)][moverType][to], delta);
        if (hasFollowed)
            applyHistoryDelta(
                thread.followUpHistory[thread.pieceStack[height - 2]][toSquare(followed)][moverType][to], delta);
        if (hasFourBack)
            applyHistoryDelta(
                thread.fourPlyHistory[thread.pieceStack[height - 4]][toSquare(fourBack)][moverType][to], delta);
    }

    Move* killers = thread.killers[height];
    // Shifting only for a new move keeps the two killers different.
    if (killers[0] != bestMove) {
        killers[1] = killers[0];
        killers[0] = bestMove;
    }
    if (hasPrevious) counterMoveSlot(thread, height) = bestMove;
}

void updateCaptureHistory(SearchThread& thread, int depth, Move bestMove, const Move* noisiesTried, int count) {
    int bonus = historyBonus(depth);
    for (int i = 0; i < count; i++) {
        Move m = noisiesTried[i];
        // A quiet bestMove matches nothing here, so every noisy move tried is lowered.
        applyHistoryDelta(captureHistoryEntry(thread, thread.board, m), m == bestMove ? bonus : -bonus);
    }
}
