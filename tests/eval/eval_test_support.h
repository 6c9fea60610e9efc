// Shared set-up of the evaluation tests: boards from FEN, complete evaluation contexts, and
// readable packed-score comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "board/board.h"
#include "board/score.h"
#include "eval/eval_context.h"
#include "eval/pawn_king_table.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

inline Board boardFrom(const char* fen) {
    Board board;
    EXPECT_TRUE(boardFromFEN(board, fen, 0)) << fen;
    return board;
}

inline std::pair<int, int> halves(PackedScore s) { return {midgameOf(s), endgameOf(s)}; }

// A context as the king, passed-pawn and threat groups see it: every attack map complete.
struct CompleteContext {
    std::unique_ptr<PawnKingTable> table = std::make_unique<PawnKingTable>();
    EvalContext ctx;

    explicit CompleteContext(const Board& board) {
        std::memset(table.get(), 0, sizeof(PawnKingTable));
        initEvalContext(ctx, board, *table);
        for (int colour = WHITE; colour <= BLACK; colour++) evaluatePawns(ctx, board, colour);
        for (int colour = WHITE; colour <= BLACK; colour++) evaluateKnights(ctx, board, colour);
        for (int colour = WHITE; colour <= BLACK; colour++) evaluateBishops(ctx, board, colour);
        for (int colour = WHITE; colour <= BLACK; colour++) evaluateRooks(ctx, board, colour);
        for (int colour = WHITE; colour <= BLACK; colour++) evaluateQueens(ctx, board, colour);
    }
};
