// Knights, bishops, rooks and queens over small positions with their expected terms. Mobility
// counts are worked out by hand in the case names' positions.
#include <gtest/gtest.h>

#include "eval/eval_tables.h"
#include "eval_test_support.h"

namespace {

using PieceGroup = PackedScore (*)(EvalContext&, const Board&, int);

// Each case runs one evaluator, so terms of other pieces on the board stay out of the expected
// score. The same queen and rook position therefore appears twice, once for each group.
struct PieceCase {
    const char* what;
    const char* fen;
    PieceGroup group;
    PackedScore expectedWhite;
};

}  // namespace

TEST(PieceTerms, WhitePieces) {
    // A mobility index counts attacked squares without the own king's square, own blocked pawns
    // and squares attacked by enemy pawns. Other own pieces do count: the rook on a1 behind a2
    // gets a2, b1, c1 and d1, which is 4. With a pawn on c7 the knight on d5 loses b6 and drops
    // from 8 to 7. The first KnightOutpost index marks an edge file, the second a pawn's defence.
    const PieceCase cases[] = {
        {"knight outpost on d5 defended from c4", "4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", evaluateKnights,
         KnightOutpost[0][1] + KnightMobility[8]},
        {"knight on d3: no outpost below rank 4", "4k3/8/8/8/8/3N4/8/4K3 w - - 0 1", evaluateKnights,
         KnightMobility[7]},
        {"undefended edge outpost on a5", "4k3/8/8/N7/8/8/8/4K3 w - - 0 1", evaluateKnights,
         KnightOutpost[1][0] + KnightMobility[4]},
        {"knight on e4 shielded by an enemy pawn on e5", "4k3/8/8/4p3/4N3/8/8/4K3 w - - 0 1", evaluateKnights,
         KnightOutpost[0][0] + KnightShielded + KnightMobility[8]},
        {"an enemy pawn that can attack the square spoils the outpost", "4k3/2p5/8/3N4/2P5/8/8/4K3 w - - 0 1",
         evaluateKnights, KnightMobility[7]},
        {"two bishops on dark squares earn no pair bonus", "4k3/8/8/8/8/8/3B4/2B1K3 w - - 0 1", evaluateBishops,
         BishopMobility[7] + BishopMobility[8]},
        {"bishops on both colours", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", evaluateBishops,
         BishopBothColours + BishopMobility[7] + BishopMobility[7]},
        {"only the blocked pawn on the bishop's colour counts", "4k3/8/8/4p3/4P3/3p4/3P4/2B1K3 w - - 0 1",
         evaluateBishops, BishopBlockedOwnPawns + BishopMobility[2]},
        {"rook on an open file", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", evaluateRooks, RookFile[1] + RookMobility[10]},
        {"rook on a semi-open file", "4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", evaluateRooks, RookFile[0] + RookMobility[9]},
        {"rook behind its own pawn", "4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", evaluateRooks, RookMobility[4]},
        {"rook on the seventh, enemy king on the eighth", "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", evaluateRooks,
         RookFile[1] + RookSeventhRank + RookMobility[14]},
        {"rook on the seventh, enemy king on the sixth", "8/R7/4k3/8/8/8/8/4K3 w - - 0 1", evaluateRooks,
         RookFile[1] + RookMobility[14]},
        {"doubled rooks see through each other", "4k3/8/8/8/8/8/R7/R3K3 w - - 0 1", evaluateRooks,
         RookFile[1] + RookMobility[10] + RookFile[1] + RookMobility[14]},
        {"rook sees through its own queen", "4k3/8/8/8/8/8/Q7/R3K3 w - - 0 1", evaluateRooks,
         RookFile[1] + RookMobility[10]},
        {"queen does not see through its own rook", "4k3/8/8/8/8/8/Q7/R3K3 w - - 0 1", evaluateQueens,
         QueenMobility[21]},
    };
    for (const PieceCase& c : cases) {
        const Board board = boardFrom(c.fen);
        auto table = std::make_unique<PawnKingTable>();
        std::memset(table.get(), 0, sizeof(PawnKingTable));
        // The evaluators add to the context as they run, so each case starts with its own.
        EvalContext ctx;
        initEvalContext(ctx, board, *table);
        EXPECT_EQ(halves(c.group(ctx, board, WHITE)), halves(c.expectedWhite)) << c.what;
    }
}

// On the empty f-file the rook reaches f6, f7 and f8 beside the king on g8. Hits count attacked
// zone squares while attackers count pieces, so one rook gives 3 and 1.
TEST(PieceTerms, KingZoneCountersCountAPieceOnce) {
    const Board board = boardFrom("6k1/8/8/8/8/8/8/4KR2 w - - 0 1");
    auto table = std::make_unique<PawnKingTable>();
    std::memset(table.get(), 0, sizeof(PawnKingTable));
    EvalContext ctx;
    initEvalContext(ctx, board, *table);
    evaluateRooks(ctx, board, WHITE);
    // The counters are indexed by the side whose king is under attack, not by the side that
    // attacks.
    EXPECT_EQ(ctx.kingZoneHits[BLACK], 3);
    EXPECT_EQ(ctx.kingZoneAttackers[BLACK], 1);
    // The weight goes in once for the piece and is not multiplied by its three hits.
    EXPECT_EQ(ctx.kingZoneWeight[BLACK], KingAttackerWeight[ROOK]);
}
