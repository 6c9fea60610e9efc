// King danger, shelter and storm, and threats over small positions with their expected terms.
#include <gtest/gtest.h>

#include "board/psqt.h"
#include "eval/eval_tables.h"
#include "eval/king_safety.h"
#include "eval_test_support.h"

TEST(KingDanger, PenaltyFromDangerCount) {
    struct Case {
        int danger;
        PackedScore expected;
    };
    const Case cases[] = {
        {-50, 0}, {0, 0}, {1, packScore(0, 0)}, {100, packScore(13, 5)}, {300, packScore(125, 15)},
        {521, packScore(377, 26)},
    };
    for (const Case& c : cases) EXPECT_EQ(halves(kingDangerPenalty(c.danger)), halves(c.expected)) << c.danger;
}

TEST(KingDanger, AttackerThresholdAndCount) {
    struct Case {
        const char* what;
        const char* fen;
        int expectedBlackDanger;
    };
    const Case cases[] = {
        // Queen g1: three zone hits on the g-file, safe checks from d4, h1 and h2, weight 8.
        {"a lone queen is enough to start counting", "7k/8/8/8/8/8/8/K5Q1 w - - 0 1",
         static_cast<int>(44.0f * 3.0f + 38 * 3) + 95 * 3 - 18 + 8},
        {"a lone rook without a queen is not", "6k1/8/8/8/8/8/8/4KR2 w - - 0 1", 0},
        // Rooks f1 and h1: six zone hits, all weak, one safe rook check on g1, weight 10 each.
        {"two queenless rooks", "6k1/8/8/8/8/8/8/4KR1R w - - 0 1",
         static_cast<int>(44.0f * 6.0f + 38 * 6 - 276) + 94 - 18 + 20 * 2},
        // Bishops d3 and e3: three hits, one safe bishop check on c4, weight 6 each, so 12 times 2.
        {"two queenless bishops", "6k1/8/8/8/8/3BB3/8/4K3 w - - 0 1",
         static_cast<int>(44.0f * 3.0f + 38 * 3 - 276) + 51 - 18 + 12 * 2},
        // The same bishops against a pawn shelter: only h7 is weak, f7 and g7 defend, no safe check.
        {"queenless attack on a sheltered king stays below zero", "6k1/5ppp/8/8/8/3BB3/8/4K3 w - - 0 1",
         static_cast<int>(44.0f * 3.0f + 38 - 22 * 2 - 276) - 18 + 12 * 2},
    };
    for (const Case& c : cases) {
        const Board board = boardFrom(c.fen);
        CompleteContext complete(board);
        EXPECT_EQ(kingDanger(complete.ctx, board, BLACK), c.expectedBlackDanger) << c.what;
    }
}

TEST(KingDanger, PenaltyEntersTheKingScore) {
    const Board board = boardFrom("7k/8/8/8/8/8/8/K5Q1 w - - 0 1");
    CompleteContext complete(board);
    EXPECT_EQ(halves(evaluateKing(complete.ctx, board, BLACK)), halves(KingDefenders[0] - packScore(377, 26)));
    // A king with no attackers at all pays nothing beyond its defender count.
    EXPECT_EQ(halves(evaluateKing(complete.ctx, board, WHITE)), halves(KingDefenders[0]));

    // Danger below zero: no penalty and no bonus, only the three pawn defenders count.
    const Board sheltered = boardFrom("6k1/5ppp/8/8/8/3BB3/8/4K3 w - - 0 1");
    CompleteContext shelteredContext(sheltered);
    EXPECT_EQ(halves(evaluateKing(shelteredContext.ctx, sheltered, BLACK)), halves(KingDefenders[3]));
}

TEST(KingShelter, ShelterStormAndPawnFile) {
    struct Case {
        const char* what;
        const char* fen;
        PackedScore expectedWhite;
    };
    const Case cases[] = {
        {"full shelter on g1, no storm", "4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1",
         KingPawnFileProximity[0] + KingShelter[0][5][1] + KingShelter[1][6][1] + KingShelter[0][7][1] +
             KingStorm[0][Mirror[5]][7] + KingStorm[0][Mirror[6]][7] + KingStorm[0][Mirror[7]][7]},
        {"storm pawn on g3 blocked by the g2 pawn", "4k3/8/8/8/8/6p1/5PPP/6K1 w - - 0 1",
         KingPawnFileProximity[0] + KingShelter[0][5][1] + KingShelter[1][6][1] + KingShelter[0][7][1] +
             KingStorm[0][Mirror[5]][7] + KingStorm[1][Mirror[6]][2] + KingStorm[0][Mirror[7]][7]},
        {"storm pawn on g4 not yet in contact", "4k3/8/8/8/6p1/8/5PPP/6K1 w - - 0 1",
         KingPawnFileProximity[0] + KingShelter[0][5][1] + KingShelter[1][6][1] + KingShelter[0][7][1] +
             KingStorm[0][Mirror[5]][7] + KingStorm[0][Mirror[6]][3] + KingStorm[0][Mirror[7]][7]},
        {"king on the a-file looks at files a and b only", "4k3/8/8/8/8/8/PPP5/K7 w - - 0 1",
         KingPawnFileProximity[0] + KingShelter[1][0][1] + KingShelter[0][1][1] + KingStorm[0][Mirror[0]][7] +
             KingStorm[0][Mirror[1]][7]},
        {"pawns behind the king do not shelter it", "4k3/8/8/8/8/6K1/6P1/8 w - - 0 1",
         KingPawnFileProximity[0] + KingShelter[0][5][7] + KingShelter[1][6][7] + KingShelter[0][7][7] +
             KingStorm[0][Mirror[5]][7] + KingStorm[0][Mirror[6]][7] + KingStorm[0][Mirror[7]][7]},
        {"king far from the only pawn file", "4k3/8/8/8/8/8/P7/7K w - - 0 1",
         KingPawnFileProximity[7] + KingShelter[0][6][7] + KingShelter[1][7][7] + KingStorm[0][Mirror[6]][7] +
             KingStorm[0][Mirror[7]][7]},
    };
    for (const Case& c : cases) {
        const Board board = boardFrom(c.fen);
        CompleteContext complete(board);
        EXPECT_EQ(halves(evaluateKingShelter(complete.ctx, board, WHITE)), halves(c.expectedWhite)) << c.what;
    }
}

TEST(Threats, WhiteUnitsUnderAttack) {
    struct Case {
        const char* what;
        const char* fen;
        PackedScore expectedWhite;
    };
    const Case cases[] = {
        {"bishop hit by a pawn and a knight", "7k/8/5n2/3p4/4B3/8/8/K7 w - - 0 1",
         ThreatPawnOnMinor + ThreatMinorOnMinor},
        {"queen hit twice counts once", "3r4/b6k/8/8/3Q4/8/8/K7 w - - 0 1", ThreatOnQueen},
        {"a safe push that would attack the king", "8/8/5k2/8/4P3/3N4/8/K7 w - - 0 1", ThreatSafePawnPush},
        {"a push onto a square the enemy holds alone is not safe", "8/8/5k2/8/4P3/8/8/K7 w - - 0 1", 0},
        {"rook hit by a knight", "7k/8/8/8/8/4n3/8/K2R4 w - - 0 1", ThreatLesserOnRook},
        {"undefended pawn hit by a piece", "7k/8/8/8/8/8/4P2r/K7 w - - 0 1", ThreatOnWeakPawn},
    };
    for (const Case& c : cases) {
        const Board board = boardFrom(c.fen);
        CompleteContext complete(board);
        EXPECT_EQ(halves(evaluateThreats(complete.ctx, board, WHITE)), halves(c.expectedWhite)) << c.what;
    }
}
