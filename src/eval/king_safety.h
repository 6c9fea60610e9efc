// King safety (defenders, king danger, shelter and storm) and threats.
#pragma once

#include "board/board.h"
#include "eval/eval_context.h"

// The king-danger count against `colour`'s king, before the threshold; 0 when too few attackers.
int kingDanger(const EvalContext& ctx, const Board& board, int colour);
// The penalty for a danger count: nothing at or below zero, quadratic in the midgame above it.
PackedScore kingDangerPenalty(int danger);

// Defenders in the king zone and the king-danger penalty of `colour`'s king.
PackedScore evaluateKing(const EvalContext& ctx, const Board& board, int colour);
// Nearest pawn file, pawn shelter and pawn storm of `colour`'s king (pawn-king table miss only).
PackedScore evaluateKingShelter(const EvalContext& ctx, const Board& board, int colour);
// Attacks on `colour`'s weak or cheaper-attacked units and the threats of its safe pawn pushes.
PackedScore evaluateThreats(const EvalContext& ctx, const Board& board, int colour);
