// Knights, bishops, rooks and queens: mobility, outposts, files. Each loop also builds the attack
// maps and the enemy king-zone counters that the later groups read.
#pragma once

#include "board/board.h"
#include "eval/eval_context.h"

PackedScore evaluateKnights(EvalContext& ctx, const Board& board, int colour);
PackedScore evaluateBishops(EvalContext& ctx, const Board& board, int colour);
PackedScore evaluateRooks(EvalContext& ctx, const Board& board, int colour);
PackedScore evaluateQueens(EvalContext& ctx, const Board& board, int colour);
