/*
 * Reads and updates the move ordering statistics of one thread. A quiet move is scored from three
 * tables: by side and squares, by the move one ply earlier, and by the move two plies earlier.
 * Updates touch the same cells that reads use, so the thread's board and stacks must describe the
 * position before the move is made.
 */
#include "search/history.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Moves the entry |delta|/512 of the way toward +-16384, so it never leaves that range.
void applyHistoryDelta(int16_t& entry, int delta) {
    // Worked in int, since the products exceed 16 bits. With delta 400 an entry goes from 0 to
    // 12800, then to 12800 + 12800 - 10000 = 15600, so each step shrinks as the limit nears.
    int e = entry;
    e += 32 * delta - (e * std::abs(delta)) / 512;
    entry = static_cast<int16_t>(e);
}

}  // namespace

// The stacks are read one and two below height whatever they hold, so both indexes must be valid.
HistoryReadings readHistories(const SearchThread& thread, int height, Move move, int moverType) {
    int from = fromSquare(move), to = toSquare(move);
    HistoryReadings readings{thread.history[thread.board.sideToMove][from][to], 0, 0};
    Move previous = thread.moveStack[height - 1];
    if (previousMoveCounts(previous))
        readings.cmHist = thread.counterMoveHistory[thread.pieceStack[height - 1]][toSquare(previous)][moverType][to];
    Move followed = thread.moveStack[height - 2];
    if (previousMoveCounts(followed))
        readings.fuHist = thread.followUpHistory[thread.pieceStack[height - 2]][toSquare(followed)][moverType][to];
    return readings;
}

void updateHistories(SearchThread& thread, int height, int depth, Move bestMove, const Move* quietsTried,
                     int count) {
    const Board& board = thread.board;
    // Depth 5 gives 25; from depth 20 on the bonus stays at 400. Keeping it below 512 is what
    // holds the entries in range.
    int bonus = std::min(depth * depth, 400);
    Move previous = thread.moveStack[height - 1];
    Move followed = thread.moveStack[height - 2];
    bool hasPrevious = previousMoveCounts(previous);
    bool hasFollowed = previousMoveCounts(followed);

    for (int i = 0; i < count; i++) {
        Move m = quietsTried[i];
        int delta = m == bestMove ? bonus : -bonus;
        int from = fromSquare(m), to = toSquare(m);
        int moverType = pieceType(board.pieceAt[from]);
        applyHistoryDelta(thread.history[board.sideToMove][from][to], delta);
        if (hasPrevious)
            applyHistoryDelta(
                thread.counterMoveHistory[thread.pieceStack[height - 1]][toSquare(previous)][moverType][to], delta);
        if (hasFollowed)
            applyHistoryDelta(
                thread.followUpHistory[thread.pieceStack[height - 2]][toSquare(followed)][moverType][to], delta);
    }

    Move* killers = thread.killers[height];
    // Shifting only for a different move keeps the two killers from becoming the same.
    if (killers[0] != bestMove) {
        killers[1] = killers[0];
        killers[0] = bestMove;
    }
    // The slot is addressed by the previous move, so there is none to write without one.
    if (hasPrevious) counterMoveSlot(thread, height) = bestMove;
}
