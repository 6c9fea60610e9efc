// The eval command's account of an evaluation is the evaluation the search uses: same value,
// and the recorded terms add up to it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval_tables.h"
#include "eval/eval_trace.h"
#include "eval/evaluate.h"
#include "support/test_data.h"

namespace {

std::vector<std::string> fixtureFENs() {
    std::vector<std::string> fens;
    for (const char* file : {"perft.epd", "mates.epd"}) {
        for (const std::string& line : readTestDataLines(file)) {
            // The FEN is the text before the first semicolon; a line without one is taken whole,
            // since substr accepts npos as its length.
            std::string fen = line.substr(0, line.find(';'));
            while (!fen.empty() && fen.back() == ' ') fen.pop_back();
            if (!fen.empty()) fens.push_back(fen);
        }
    }
    return fens;
}

TEST(EvalTrace, AgreesWithTheSearchsEvaluation) {
    std::vector<std::string> fens = fixtureFENs();
    // Keeps the test from passing on an empty or nearly empty list, where the loop would check
    // little or nothing.
    ASSERT_GT(fens.size(), 50u);
    auto table = std::make_unique<PawnKingTable>();
    std::memset(table.get(), 0, sizeof(PawnKingTable));
    for (const std::string& fen : fens) {
        Board board;
        if (!boardFromFEN(board, fen.c_str(), 1)) continue;
        EvalTrace trace;
        ASSERT_TRUE(traceEvaluation(board, trace)) << fen;
        // Once with a cold pawn-king cache, once with the entry just stored.
        EXPECT_EQ(trace.value, evaluateBoard(board, *table)) << fen;
        EXPECT_EQ(trace.value, evaluateBoard(board, *table)) << fen;

        // Terms are stored per colour from that colour's own view, so Black's are subtracted. The
        // sum stays packed, which checks the midgame and endgame halves together.
        PackedScore sum = trace.psqt;
        for (int term = 0; term < EVAL_TERM_COUNT; term++) sum += trace.terms[term][WHITE] - trace.terms[term][BLACK];
        EXPECT_EQ(sum, trace.total) << fen;
        const TaperSteps& taper = trace.taper;
        EXPECT_EQ(taper.midgame, midgameOf(trace.total)) << fen;
        // The complexity adjustment enters the endgame half only; the midgame half above is taken
        // from the total unchanged.
        EXPECT_EQ(taper.endgame, endgameOf(trace.total) + taper.complexity) << fen;
        EXPECT_EQ(taper.blended, taperedScore(board, trace.total)) << fen;
        // The blended score is White's, while the value belongs to the side to move, which also
        // gets the tempo bonus. A blend of 30 gives TempoBonus + 30 with White to move and
        // TempoBonus - 30 with Black.
        EXPECT_EQ(trace.value, board.sideToMove == WHITE ? taper.blended + TempoBonus : TempoBonus - taper.blended)
            << fen;
    }
}

TEST(EvalTrace, RecordsTheEndgameScale) {
    struct Case {
        const char* fen;
        int scale;
    };
    // In order: the full starting set, bishops on opposite colours (f1 light, f8 dark) with a pawn
    // each, the same with a rook added to each side, and a lone bishop that cannot force mate.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ScaleFull},
        {"4kb2/p7/8/8/8/8/P7/4KB2 w - - 0 1", ScaleOppositeBishops},
        {"r3kb2/p7/8/8/8/8/P7/R3KB2 w - - 0 1", ScaleOppositeBishopsRook},
        {"4k3/8/8/8/8/8/8/3BK3 w - - 0 1", ScaleDrawn},
    };
    for (const Case& c : cases) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, c.fen, 0)) << c.fen;
        EvalTrace trace;
        ASSERT_TRUE(traceEvaluation(board, trace));
        EXPECT_EQ(trace.taper.scale, c.scale) << c.fen;
    }
}

}  // namespace
