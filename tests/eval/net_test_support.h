// Shared set-up of the network tests: the built-in net loaded once, positions from random games,
// and a chosen path of the inner loops for the length of a scope.
#pragma once

#include <gtest/gtest.h>

#include <memory>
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

// A seeded random net of `kingBuckets` king buckets whose rows differ from bucket to bucket, with
// small weights as a trained net has them.
inline std::unique_ptr<NetWeights> randomNet(int kingBuckets, uint64_t seed) {
    auto net = std::make_unique<NetWeights>();
    net->kingBuckets = kingBuckets;
    TestRandom random{{seed}};
    for (int row = 0; row < nnueInputRows(kingBuckets); row++)
        for (int16_t& w : net->featureWeights[row]) w = static_cast<int16_t>(random.below(49) - 24);
    for (int16_t& b : net->featureBias) b = static_cast<int16_t>(random.below(97));
    for (auto& head : net->outputWeights)
        for (int16_t& w : head) w = static_cast<int16_t>(random.below(201) - 100);
    for (int32_t& b : net->outputBias) b = random.below(20001) - 10000;
    return net;
}

// Sets the kernels the engine uses and puts the fastest back on leaving.
struct NetPathScope {
    explicit NetPathScope(NetPath path) { NET_KERNELS = netKernelsOf(path); }
    ~NetPathScope() { NET_KERNELS = netKernelsOf(fastestNetPath()); }
};
