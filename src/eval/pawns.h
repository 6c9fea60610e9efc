// Pawn structure (cached with the kings) and passed pawns (every call).
#pragma once

#include "board/board.h"
#include "eval/eval_context.h"

// Isolated, stacked, backward, connected and candidate pawns of `colour`; adds its passed pawns
// to ctx.passers. Runs only when the pawn-king table misses.
PackedScore evaluatePawns(EvalContext& ctx, const Board& board, int colour);

// The passed pawns of `colour` in ctx.passers; needs the complete attack maps of both colours.
PackedScore evaluatePassedPawns(const EvalContext& ctx, const Board& board, int colour);
