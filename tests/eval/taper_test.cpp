// Complexity, game phase, drawish scaling and the final blend.
#include <gtest/gtest.h>

#include "eval/taper.h"
#include "eval_test_support.h"

// The adjustment takes the sign of the endgame value. A negative complexity is limited to that
// value's size: at -76, an endgame of 50 gets -50 and ends at zero, while 100 gets the full -76
// and ends at 24.
TEST(Taper, ComplexityNeverCrossesZero) {
    const Board kingsOnly = boardFrom("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    struct Case {
        int eg, expected;
    };
    // Bare kings: 34 - 110 = -76.
    const Case cases[] = {{0, 0}, {50, -50}, {-50, 50}, {76, -76}, {100, -76}, {-100, 76}};
    for (const Case& c : cases) EXPECT_EQ(complexityAdjustment(kingsOnly, c.eg), c.expected) << c.eg;

    // Sixteen pawns on both wings with all pieces: 49 + 7 * 16 - 110 = 51 enlarges the endgame value.
    const Board start = boardFrom(START_FEN);
    // A positive complexity has no such limit: 10 becomes 61.
    EXPECT_EQ(complexityAdjustment(start, 10), 51);
    EXPECT_EQ(complexityAdjustment(start, -10), -51);
}

TEST(Taper, GamePhase) {
    struct Case {
        const char* what;
        const char* fen;
        int expected;
    };
    // The figures fit 24 units less 1 per minor, 2 per rook and 4 per queen, scaled to 256 with
    // rounding. One minor leaves 23, and (23 * 256 + 12) / 24 is 245. Extra queens push the phase
    // below zero, and it is not clamped.
    const Case cases[] = {
        {"full set", START_FEN, 0},
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 256},
        {"one minor", "4k3/8/8/8/8/8/8/3BK3 w - - 0 1", 245},
        {"three queens, four rooks, eight minors", "rnbqkbnr/pppppppp/8/8/8/8/PPPQPPPP/RNBQKBNR w KQkq - 0 1", -42},
    };
    for (const Case& c : cases) EXPECT_EQ(gamePhase(boardFrom(c.fen)), c.expected) << c.what;
}

TEST(Taper, ScaledEndgameShare) {
    struct Case {
        const char* what;
        const char* fen;
        int phase, eg, expected;
    };
    // The phase is an argument, not taken from the board. The result is phase times endgame times
    // scale over 128, still without the division by 256. A lone minor scales to zero only when its
    // own side is ahead, which is why those positions appear with both signs.
    const Case cases[] = {
        {"opposite bishops and pawns: halved", "4kb2/p7/8/8/8/8/P7/4KB2 w - - 0 1", 235, 100, 235 * 100 * 64 / 128},
        {"bishops on the same colour: full", "4kb2/p7/8/8/8/8/P7/2B1K3 w - - 0 1", 235, 100, 235 * 100},
        {"opposite bishops with a knight each", "4kb2/p3n3/8/8/8/8/P3N3/4KB2 w - - 0 1", 213, -77,
         213 * -77 * 106 / 128},
        {"opposite bishops with a rook each", "r3kb2/p7/8/8/8/8/P7/R3KB2 w - - 0 1", 192, 55, 192 * 55 * 96 / 128},
        {"opposite bishops, rooks and a queen: full", "r3kb2/p7/8/8/8/8/P7/R2QKB2 w - - 0 1", 32, 55, 32 * 55},
        {"lone white bishop ahead: drawn", "4k3/4p3/8/8/8/8/8/3BK3 w - - 0 1", 245, 300, 0},
        {"lone white bishop behind: full", "4k3/4p3/8/8/8/8/8/3BK3 w - - 0 1", 245, -300, 245 * -300},
        {"lone black knight ahead: drawn", "4kn2/8/8/8/8/8/4P3/4K3 w - - 0 1", 245, -300, 0},
        {"lone black knight behind: full", "4kn2/8/8/8/8/8/4P3/4K3 w - - 0 1", 245, 300, 245 * 300},
        {"bishop and pawn ahead: full", "4k3/8/8/8/8/8/4P3/3BK3 w - - 0 1", 245, 300, 245 * 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaledEndgameShare(boardFrom(c.fen), c.phase, c.eg), c.expected) << c.what;
}

TEST(Taper, Blend) {
    // King and bishop against king and pawn: the endgame share is gone, 11/256 of the midgame stays.
    const Board bishopVersusPawn = boardFrom("4k3/4p3/8/8/8/8/8/3BK3 w - - 0 1");
    // The complexity step cannot turn the endgame value negative, so White still counts as ahead
    // and the lone bishop rule applies. What stays is 2200 / 256 = 8.
    EXPECT_EQ(taperedScore(bishopVersusPawn, packScore(200, 300)), 200 * 11 / 256);

    // Extra queens make the phase negative and the blend uses it as it is: complexity 49 + 105 - 110.
    const Board threeQueens = boardFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPQPPPP/RNBQKBNR w KQkq - 0 1");
    // Both shares are summed before the one division: (29800 - 3948) / 256 truncates to 100.
    // Dividing each share first would give 116 - 15 = 101.
    EXPECT_EQ(taperedScore(threeQueens, packScore(100, 50)), (100 * (256 + 42) + -42 * (50 + 44)) / 256);
}
