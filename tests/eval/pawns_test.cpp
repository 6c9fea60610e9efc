// Pawn structure and passed pawns over small positions with their expected terms.
#include <gtest/gtest.h>

#include "eval/eval_tables.h"
#include "eval_test_support.h"

namespace {

// The characters become zero-based rank and file, so "e4" gives square(3, 4). Names need a
// lower-case file letter.
Bitboard at(const char* name) { return squareBit(square(name[1] - '1', name[0] - 'a')); }

struct PawnCase {
    const char* what;
    const char* fen;
    // White's terms alone: a black pawn matters here as a stopper or a target, but its own terms
    // do not enter.
    PackedScore expectedWhite;
    Bitboard expectedPassers;
};

}  // namespace

TEST(PawnStructure, WhitePawnTerms) {
    // Indices follow the pawn's square: a candidate on c5 uses rank index 4, and the
    // PawnConnected32 entries fit four files per rank, c5 being 4 * 4 + 2 = 18 and d4 being 4 * 3
    // + 3 = 15.
    const PawnCase cases[] = {
        {"doubled passers, both isolated", "4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1",
         2 * (PawnIsolation + PawnStacked[0]), at("e3") | at("e4")},
        {"candidate without enough support", "4k3/8/3p4/2P5/8/8/8/4K3 w - - 0 1", PawnCandidatePasser[0][4], 0},
        {"candidate with support, connected to its supporter", "4k3/8/3p4/2P5/1P6/8/8/4K3 w - - 0 1",
         PawnCandidatePasser[1][4] + PawnConnected32[18], at("b4")},
        {"stopper straight ahead: neither passed nor candidate", "4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1",
         PawnIsolation, 0},
        {"backward on a file without enemy pawns", "4k3/8/8/5p2/3P4/4P3/8/4K3 w - - 0 1",
         PawnBackwards[1] + PawnConnected32[15], at("d4")},
        {"backward on a file with an enemy pawn", "4k3/8/4p3/5p2/3P4/4P3/8/4K3 w - - 0 1",
         PawnBackwards[0] + PawnConnected32[15], 0},
        {"doubled and hindered from a neighbouring file", "4k3/8/8/3p4/8/4P3/4P3/4K3 w - - 0 1",
         2 * (PawnIsolation + PawnStacked[1]), 0},
        {"a pawn that can capture is a candidate, not isolated", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1",
         PawnCandidatePasser[0][3], 0},
    };
    for (const PawnCase& c : cases) {
        const Board board = boardFrom(c.fen);
        // A new zeroed table per case keeps an entry stored by an earlier case from answering for
        // this one.
        auto table = std::make_unique<PawnKingTable>();
        std::memset(table.get(), 0, sizeof(PawnKingTable));
        EvalContext ctx;
        initEvalContext(ctx, board, *table);
        EXPECT_EQ(halves(evaluatePawns(ctx, board, WHITE)), halves(c.expectedWhite)) << c.what;
        EXPECT_EQ(ctx.passers, c.expectedPassers) << c.what;
    }
}

TEST(PassedPawns, RankAdvanceAndKingDistances) {
    struct Case {
        const char* what;
        const char* fen;
        PackedScore expectedWhite;
    };
    // All four positions have kings on b1 and h8 and the pawn on e7. Distance is the larger of the
    // file and rank gaps to the pawn itself: b1 to e7 is 3 files and 6 ranks, so 6, and h8 to e7
    // gives 3.
    const PackedScore seventhRankDistances = PassedFriendlyDistance[6] * 6 + PassedEnemyDistance[6] * 3;
    // The first index is 1 when the square ahead is empty, the second when Black does not attack
    // it. A rook on e8 blocks that square without attacking it, hence [0][1].
    const Case cases[] = {
        {"seventh rank, free and safe promotion square", "7k/4P3/8/8/8/8/8/1K6 w - - 0 1",
         PassedPawn[1][1][6] + seventhRankDistances + PassedClearPath},
        {"the pawn itself attacked: no clear path", "7k/r3P3/8/8/8/8/8/1K6 w - - 0 1",
         PassedPawn[1][1][6] + seventhRankDistances},
        {"promotion square attacked", "5r1k/4P3/8/8/8/8/8/1K6 w - - 0 1", PassedPawn[1][0][6] + seventhRankDistances},
        {"promotion square blocked by an enemy piece", "4r2k/4P3/8/8/8/8/8/1K6 w - - 0 1",
         PassedPawn[0][1][6] + seventhRankDistances},
    };
    for (const Case& c : cases) {
        const Board board = boardFrom(c.fen);
        CompleteContext complete(board);
        EXPECT_EQ(halves(evaluatePassedPawns(complete.ctx, board, WHITE)), halves(c.expectedWhite)) << c.what;
    }
}
