// Training records from seeded random legal games, scored by the engine's own evaluation: a small
// data set whose scores a network can learn.
#pragma once

#include <memory>
#include <vector>

#include "board/board.h"
#include "eval/evaluate.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "support/test_random.h"
#include "training/training_record.h"

// Positions after the fourth ply of random games of up to `plies` plies (long games reach
// endings of few pieces); each game's result is read from its last score (beyond 150 centipawns a
// win), as if the better side had gone on to win.
inline std::vector<TrainingRecord> randomGameRecords(uint64_t seed, size_t count, int plies = 80) {
    TestRandom random{};
    random.state = seed;
    auto cache = std::make_unique<PawnKingTable>();
    std::vector<TrainingRecord> records;
    while (records.size() < count) {
        Board board;
        boardFromFEN(board, START_FEN, 0);
        std::vector<std::pair<Board, int>> game;
        for (int ply = 0; ply < plies; ply++) {
            Move moves[MAX_MOVES];
            int n = 0;
            genAllLegalMoves(board, moves, n);
            if (n == 0) break;
            UndoRecord undo;
            applyMove(board, moves[random.below(n)], undo);
            int score = evaluateBoard(board, *cache);
            if (ply >= 4) game.emplace_back(board, board.sideToMove == WHITE ? score : -score);
        }
        if (game.empty()) continue;
        int last = game.back().second;
        int result = last > 150 ? 2 : last < -150 ? 0 : 1;
        for (const auto& [position, score] : game) {
            if (records.size() == count) break;
            TrainingRecord record;
            packTrainingRecord(position, score, result, record);
            records.push_back(record);
        }
    }
    return records;
}
