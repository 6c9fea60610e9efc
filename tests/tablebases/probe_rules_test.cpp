// The probing rules that the fixtures do not pin down on their own: positions without tables,
// captures, en passant, missing and damaged files, the DTZ cache, and the prober's make-move.
#include <cstdio>
#include <filesystem>

#include "tablebase_test_support.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_registry.h"

namespace {

TEST(TablebaseProbe, BareKingsAreDrawnWithoutAnyFile) {
    // The draw must come out both with nothing registered and with tables at hand. success starts
    // at 0, so the probe has to set it itself.
    for (const std::string& path : {std::string("<empty>"), threeFourPieceDir()}) {
        SCOPED_TRACE(path);
        setSyzygyPath(path);
        int success = 0;
        EXPECT_EQ(probe_wdl(tbPositionOf("8/8/8/3k4/8/8/8/K7 w - - 0 1"), &success), 0);
        EXPECT_EQ(success, 1);
    }
}

TEST(TablebaseProbe, CaptureIntoAWonEndingNeedsNoTableOfTheCurrentMaterial) {
    // Only KQvK is present: the queen takes the rook, and KQvKR itself is never read.
    TempDir dir;
    copyFile(threeFourPieceDir() + "/KQvK.rtbw", dir.file("KQvK.rtbw"));
    setSyzygyPath(dir.path);
    int success = 1;
    // The eighth rank is open between a8 and h8, so Qxh8 leads to KQvK, a win worth 2, which
    // already reaches the upper bound of the window. success becomes 2 here, not the 1 that bare
    // kings give.
    EXPECT_EQ(probe_ab(tbPositionOf("Q6r/8/8/4k3/8/8/8/K7 w - - 0 1"), -2, 2, &success), 2);
    EXPECT_EQ(success, 2);
}

TEST(TablebaseProbe, EnPassantCanChangeTheResult) {
    setSyzygyPath(threeFourPieceDir());
    // The table (which knows nothing of en passant) says draw; exf3 wins.
    const TBPosition pos = tbPositionOf("2K5/8/8/8/4pP2/8/8/4k3 b - f3 0 1");
    int success = 1;
    // probe_ab leaves en passant out and returns the table's draw; probe_wdl adds the capture on
    // top and gets 2.
    EXPECT_EQ(probe_ab(pos, -2, 2, &success), 0);
    EXPECT_EQ(probe_wdl(pos, &success), 2);
    EXPECT_NE(success, 0);
    // The winning move is itself a capture, which resets the fifty-move count at once, hence the
    // distance of 1.
    EXPECT_EQ(probe_dtz(pos, &success), 1);
    TBPosition withoutEnPassant = pos;
    // 0 stands for no target. It is also the number of a1, which can never be an en passant
    // square.
    withoutEnPassant.epTarget = 0;
    EXPECT_EQ(probe_wdl(withoutEnPassant, &success), 0);
}

// Returns what the probe wrote to standard error; the probe's value and success go out through the
// pointers.
std::string probeCapturingErrors(const TBPosition& pos, int* success, int* value) {
    testing::internal::CaptureStderr();
    *value = probe_wdl(pos, success);
    return testing::internal::GetCapturedStderr();
}

TEST(TablebaseProbe, MissingFileIsReportedOnceAndForgotten) {
    TempDir dir;
    copyFile(threeFourPieceDir() + "/KQvK.rtbw", dir.file("KQvK.rtbw"));
    setSyzygyPath(dir.path);
    // The file must be there when the path is set, so that the table is registered, and gone
    // before the first probe, which is when it is opened.
    std::filesystem::remove(dir.file("KQvK.rtbw"));
    const TBPosition pos = tbPositionOf("8/8/8/3k4/8/8/8/KQ6 w - - 0 1");
    int success = 1, value = 0;
    EXPECT_EQ(probeCapturingErrors(pos, &success, &value), "Could not find KQvK.rtbw\n");
    EXPECT_EQ(success, 0);
    // The second probe still fails, but without a message, so a search that meets this material
    // again and again does not flood the output.
    EXPECT_EQ(probeCapturingErrors(pos, &success, &value), "");
    EXPECT_EQ(success, 0);
}

TEST(TablebaseProbe, DamagedFileIsReportedOnceAndForgotten) {
    TempDir dir;
    std::vector<unsigned char> bytes = readBytes(threeFourPieceDir() + "/KQvK.rtbw");
    ASSERT_FALSE(bytes.empty());
    // Inverting all bits of the first byte makes it differ whatever its value was. The file still
    // exists, so it is registered, and the damage shows only at the first probe.
    bytes[0] ^= 0xFF;
    writeBytes(dir.file("KQvK.rtbw"), bytes);
    setSyzygyPath(dir.path);
    const TBPosition pos = tbPositionOf("8/8/8/3k4/8/8/8/KQ6 w - - 0 1");
    int success = 1, value = 0;
    EXPECT_EQ(probeCapturingErrors(pos, &success, &value), "Corrupted table.\n");
    EXPECT_EQ(success, 0);
    EXPECT_EQ(probeCapturingErrors(pos, &success, &value), "");
    EXPECT_EQ(success, 0);
}

TEST(TablebaseProbe, MissingDTZFileFailsSilently) {
    TempDir dir;
    copyFile(threeFourPieceDir() + "/KQvK.rtbw", dir.file("KQvK.rtbw"));
    setSyzygyPath(dir.path);
    const TBPosition pos = tbPositionOf("8/8/8/3k4/8/8/8/KQ6 w - - 0 1");
    int success = 1;
    testing::internal::CaptureStderr();
    probe_dtz(pos, &success);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(success, 0);
    // The failed DTZ probe leaves the WDL table usable, and success, still 0 from before, has to
    // be set again.
    EXPECT_EQ(probe_wdl(pos, &success), 2);
    TablebaseRootMove chosen;
    // The WDL value alone is not enough for the root step: without the DTZ file it declines.
    EXPECT_FALSE(chooseTablebaseMove(boardOf("8/8/8/3k4/8/8/8/KQ6 w - - 0 1"), DEFAULT_TB_OPTIONS, &chosen));
}

// The least recently used DTZ table leaves the cache: its file is needed again afterwards.
TEST(TablebaseProbe, DTZCacheEvictsTheLeastRecentlyUsedTable) {
    TempDir dir;
    for (const char* name : {"KQvK", "KRvK", "KQQvK"})
        for (const char* ext : {".rtbw", ".rtbz"})
            copyFile(threeFourPieceDir() + "/" + name + ext, dir.file(std::string(name) + ext));
    setSyzygyPath(dir.path);
    const TBPosition queen = tbPositionOf("8/8/8/3k4/8/8/8/KQ6 w - - 0 1");
    const TBPosition rook = tbPositionOf("8/8/8/3k4/8/8/8/KR6 w - - 0 1");
    const TBPosition queens = tbPositionOf("8/8/8/3k4/8/8/8/KQQ5 w - - 0 1");
    int success = 1;
    // Reference values, taken before the cache is made small.
    const int queenDtz = probe_dtz(queen, &success);
    const int rookDtz = probe_dtz(rook, &success);
    ASSERT_NE(success, 0);

    setSyzygyPath(dir.path);
    // Three tables compete for two places. Most recent first, the probes below leave: queen; rook,
    // queen; queen, rook; queens, queen; rook, queens.
    setDTZCacheSize(2);
    EXPECT_EQ(probe_dtz(queen, &success), queenDtz);
    EXPECT_EQ(probe_dtz(rook, &success), rookDtz);
    EXPECT_EQ(probe_dtz(queen, &success), queenDtz);  // queen is now the most recent
    probe_dtz(queens, &success);                      // evicts the rook table
    ASSERT_NE(success, 0);
    EXPECT_EQ(probe_dtz(rook, &success), rookDtz);    // reloaded, evicting the queen table
    ASSERT_NE(success, 0);

    // With the files gone, a probe can succeed only from the cache, which shows which of the two
    // tables is still held.
    std::filesystem::remove(dir.file("KQvK.rtbz"));
    std::filesystem::remove(dir.file("KRvK.rtbz"));
    EXPECT_EQ(probe_dtz(rook, &success), rookDtz);  // still cached
    EXPECT_NE(success, 0);
    probe_dtz(queen, &success);                     // evicted: the file is gone
    EXPECT_EQ(success, 0);
    // The cache size and the path are global, so both are put back for the tests that follow; the
    // directory itself disappears at the end of this scope.
    setDTZCacheSize(DTZ_ENTRIES);
    setSyzygyPath("<empty>");
}

TEST(TablebaseRootMove, NeedsNoCastlingRightsAndFewEnoughPieces) {
    setSyzygyPath(threeFourPieceDir());
    TablebaseRootMove chosen;
    // Three pieces would be few enough; the queenside castling right alone rules the position out.
    // The last case is the same position without that right.
    EXPECT_FALSE(chooseTablebaseMove(boardOf("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"), DEFAULT_TB_OPTIONS, &chosen));
    // Five pieces, one more than the largest registered table.
    EXPECT_FALSE(chooseTablebaseMove(boardOf("4k3/8/8/8/8/8/8/RN2K2R w - - 0 1"), DEFAULT_TB_OPTIONS, &chosen));
    EXPECT_TRUE(chooseTablebaseMove(boardOf("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), DEFAULT_TB_OPTIONS, &chosen));
}

// In a drawn position many moves keep the draw, so the choice among them must not vary between
// calls.
TEST(TablebaseRootMove, DrawsPickTheSameMoveEveryTime) {
    setSyzygyPath(threeFourPieceDir());
    const Board board = boardOf("8/8/4k3/8/2N5/8/8/2K1n3 w - - 0 1");
    TablebaseRootMove first, again;
    const bool decided = chooseTablebaseMove(board, DEFAULT_TB_OPTIONS, &first);
    const bool decidedAgain = chooseTablebaseMove(board, DEFAULT_TB_OPTIONS, &again);
    ASSERT_TRUE(decided && decidedAgain);
    EXPECT_EQ(first.move, again.move);
}

// A move and the state expected after it: the new en passant target (0 for none), both pawn sets
// and the fifty-move counter.
struct MoveCase {
    const char* fen;
    TBMove move;
    int epTarget;
    uint64_t whitePawns;
    uint64_t blackPawns;
    int halfmoves;
};

TEST(TablebaseProbe, MakeMoveSetsAndUsesTheEnPassantSquare) {
    // Squares count from a1 = 0, by one per file and eight per rank: e4 is 3 * 8 + 4 = 28, and the
    // target behind it, e3, is 20.
    const int e2 = 12, e4 = 28, d4 = 27, d5 = 35, d7 = 51, d6 = 43, a2 = 8, a4 = 24;
    const MoveCase cases[] = {
        // double push beside an enemy pawn: target set
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 5 1", makeTBMove(e2, e4), 20, squareBit(e4), squareBit(d4), 0},
        // double push with no enemy pawn beside it: no target
        {"4k3/8/8/8/2p5/8/P7/4K3 w - - 5 1", makeTBMove(a2, a4), 0, squareBit(a4), squareBit(26), 0},
        // black double push, then the capture removes the pawn behind the target
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - - 5 1", makeTBMove(d7, d5), d6, squareBit(36), squareBit(d5), 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", makeTBMove(36, d6), 0, squareBit(d6), 0, 0},
        // a king move counts up; a capture resets
        {"4k3/8/8/8/8/8/8/4K2r w - - 5 1", makeTBMove(4, 11), 0, 0, 0, 6},
        {"4k3/8/8/8/8/8/8/4Kr2 w - - 5 1", makeTBMove(4, 5), 0, 0, 0, 0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TBPosition out{};
        ASSERT_TRUE(do_move(&out, tbPositionOf(c.fen), c.move));
        EXPECT_EQ(out.epTarget, c.epTarget);
        // pawnSet holds the pawns of both colours, so each side's pawns come from intersecting it
        // with that side's pieces.
        EXPECT_EQ(out.pawnSet & out.byWhite, c.whitePawns);
        EXPECT_EQ(out.pawnSet & out.byBlack, c.blackPawns);
        EXPECT_EQ(out.halfmoves, c.halfmoves);
    }
    TBPosition out{};
    // Kf1 stays on the rank the h1 rook attacks. do_move reports such an illegal move by returning
    // false, so a caller must check the result before using the position.
    EXPECT_FALSE(do_move(&out, tbPositionOf("4k3/8/8/8/8/8/8/4K2r w - - 5 1"), makeTBMove(4, 5)));
}

}  // namespace
