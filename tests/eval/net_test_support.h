// Shared set-up of the network tests: the built-in net loaded once, positions from random games,
// and a chosen path of the inner loops for the length of a scope.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "eval/nnue/net_kernels.h"
#include "eval/nnue/network.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "support/test_random.h"

inline void ensureNetwork() {
    static const NetReadStatus status = initNetwork();
    ASSERT_EQ(status, NET_OK) << netReadStatusText(status);
}

// Positions met in random games from the given FENs: openings, middlegames, promotions, endings.
inline std::vector<Board> randomGamePositions(const std::vector<const char*>& fens, int games, int plies,
                                              uint64_t seed) {
    TestRandom random{{seed}};
    std::vector<Board> positions;
    for (int g = 0; g < games; g++) {
        Board board;
        EXPECT_TRUE(boardFromFEN(board, fens[g % fens.size()], 0));
        for (int ply = 0; ply < plies; ply++) {
            positions.push_back(board);
            Move moves[MAX_MOVES];
            int count = 0;
            genAllLegalMoves(board, moves, count);
            if (count == 0 || board.historyLength >= KEY_HISTORY_SIZE - 1) break;
            UndoRecord undo;
            applyMove(board, moves[random.below(count)], undo);
        }
    }
    return positions;
}

// Sets the kernels the engine uses and puts the fastest back on leaving.
struct NetPathScope {
    explicit NetPathScope(NetPath path) { NET_KERNELS = netKernelsOf(path); }
    ~NetPathScope() { NET_KERNELS = netKernelsOf(fastestNetPath()); }
};
