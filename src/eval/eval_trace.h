// The account of one evaluation, term by term, recorded by the evaluation itself for the eval command.
#pragma once

#include "board/board.h"
#include "board/score.h"
#include "eval/taper.h"

enum EvalTerm {
    TERM_PAWNS,         // pawn structure
    TERM_PASSED_PAWNS,
    TERM_KNIGHTS,
    TERM_BISHOPS,
    TERM_ROOKS,
    TERM_QUEENS,
    TERM_KING,          // defenders and king danger
    TERM_KING_SHELTER,  // pawn shelter and storm
    TERM_THREATS,
    EVAL_TERM_COUNT
};

struct EvalTrace {
    PackedScore terms[EVAL_TERM_COUNT][2];  // by colour, each from that colour's point of view
    PackedScore psqt;                       // material and piece-square, white's point of view
    PackedScore total;                      // everything before the taper, white's point of view
    TaperSteps taper;
    int value;                              // for the side to move, tempo included, as the search sees it
};

// Evaluates the position as the search does and records every term. The pawn structure and the
// king shelter are figured afresh rather than read from a pawn-king cache, so they show apart.
// False when the scratch cache cannot be allocated.
bool traceEvaluation(const Board& board, EvalTrace& trace);
