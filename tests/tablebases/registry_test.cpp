// The SyzygyPath registry: what it finds, how directories are read, and what it records per signature.
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <string>

#include "tablebase_test_support.h"
#include "tablebases/tb_registry.h"

namespace {

struct PathCase {
    const char* label;
    std::string value;
    const char* printed;
    int largest;
};

// setSyzygyPath returns the printed text, so each case checks the message together with the global
// piece count that the same call left behind.
void expectPathCases(const std::vector<PathCase>& cases) {
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(setSyzygyPath(c.value), c.printed);
        EXPECT_EQ(TB_LARGEST, c.largest);
    }
}

TEST(TablebaseRegistry, CountsTheTablesOfEveryDirectoryList) {
    const std::string three = threeFourPieceDir();
    // Empty parts between separators and directories that do not exist are passed over without
    // spoiling the rest of the list. A list of separators alone still prints its count of 0.
    expectPathCases({
        {"three and four pieces", three, "info string found 35 tablebases\n", 4},
        {"trailing separator", three + ";", "info string found 35 tablebases\n", 4},
        {"leading and doubled separators", ";;" + three + ";;", "info string found 35 tablebases\n", 4},
        {"missing directory", three + ";/nonexistent/morvane", "info string found 35 tablebases\n", 4},
        {"only separators", ";;", "info string found 0 tablebases\n", 0},
    });
}

TEST(TablebaseRegistry, CountsTheFivePieceTablesBesideTheOthers) {
    SKIP_WITHOUT_FIVE_PIECE_TABLES();
    const std::string three = threeFourPieceDir(), five = fivePieceDir();
    // The second directory adds six tables to the 35 and raises the largest size from 4 to 5.
    expectPathCases({
        {"both directories", three + ";" + five, "info string found 41 tablebases\n", 5},
        {"leading and doubled separators", ";" + three + ";;" + five + ";", "info string found 41 tablebases\n", 5},
    });
}

TEST(TablebaseRegistry, EmptyValueUnregistersEverything) {
    const Board board = boardOf("8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    for (const char* value : {"<empty>", ""}) {
        SCOPED_TRACE(value);
        // Tables are registered anew in each round, so each value has something to clear.
        setSyzygyPath(threeFourPieceDir());
        ASSERT_EQ(TB_LARGEST, 4);
        EXPECT_EQ(setSyzygyPath(value), "");
        EXPECT_EQ(TB_LARGEST, 0);
        EXPECT_EQ(TBnum_piece + TBnum_pawn, 0);
        // success starts at 1, so the probe has to clear it when no table is registered.
        int success = 1;
        probeWDLForSearch(board, DEFAULT_TB_OPTIONS, &success);
        EXPECT_EQ(success, 0);
        TablebaseRootMove chosen;
        EXPECT_FALSE(chooseTablebaseMove(board, DEFAULT_TB_OPTIONS, &chosen));
    }
}

TEST(TablebaseRegistry, FindsTablesSpreadOverTwoDirectories) {
    TempDir first, second;
    copyFile(threeFourPieceDir() + "/KQvK.rtbw", first.file("KQvK.rtbw"));
    copyFile(threeFourPieceDir() + "/KRvK.rtbw", second.file("KRvK.rtbw"));
    // Each table is looked for in every directory of the list, so the two files count together
    // although neither directory holds both.
    EXPECT_EQ(setSyzygyPath(first.path + ";" + second.path), "info string found 2 tablebases\n");
    EXPECT_EQ(TB_LARGEST, 3);
}

// A candidate name may hold 259 characters: a longer one ends the search for that table, so the
// later directories are not tried for it.
TEST(TablebaseRegistry, LongCandidateNamesEndTheSearch) {
    TempDir base;
    std::string longDir = base.path + "/";
    // Pads the path to exactly 248 characters. With the separator and "KQvK.rtbw" that makes 248 +
    // 1 + 9 = 258.
    longDir += std::string(248 - longDir.size(), 'd');
    ASSERT_EQ(longDir.size(), 248u);
    std::filesystem::create_directory(longDir);
    copyFile(threeFourPieceDir() + "/KQvK.rtbw", longDir + "/KQvK.rtbw");
    // A five-piece name after the long directory: the registry only needs the file to exist.
    TempDir five;
    // The temporary stream creates an empty file and closes it at once.
    std::ofstream(five.file("KQRvKR.rtbw"));
    const std::string rest = threeFourPieceDir() + ";" + five.path;

    // "KQvK.rtbw" makes 258 characters and "KQRvK.rtbw" 259: found. "KQRvKR.rtbw" makes 260.
    EXPECT_EQ(setSyzygyPath(longDir + ";" + rest), "info string found 35 tablebases\n");
    // The long directory comes first, so the search for KQRvKR ends there and its file in the last
    // directory is not reached; the largest table stays at 4 pieces.
    EXPECT_EQ(TB_LARGEST, 4);
    // With the long directory last, KQRvKR is found before the overlong name comes up: 35 + 1. The
    // second copy of KQvK adds nothing.
    EXPECT_EQ(setSyzygyPath(rest + ";" + longDir), "info string found 36 tablebases\n");

    // Only the long directory: its own short table is still found.
    EXPECT_EQ(setSyzygyPath(longDir), "info string found 1 tablebases\n");
}

// Every signature of up to six pieces: the registry's arrays and hash buckets hold them all.
TEST(TablebaseRegistry, RegistersEverySignatureOfUpToSixPieces) {
    TempDir dir;
    const char* letters = "QRBNP";
    std::vector<std::string> names;
    // Name every material of 1..4 pieces besides the kings, white's side first and at least as strong.
    std::function<void(std::string, int, int)> side = [&](std::string pieces, int from, int left) {
        // Each name is recorded before it is extended, so the shorter ones are listed too.
        names.push_back(pieces);
        if (left == 0) return;
        // Starting again at i, not i + 1, allows repeated pieces and keeps the letters in order: Q
        // leads to QQ and QR, but R never to RQ.
        for (int i = from; i < 5; i++) side(pieces + letters[i], i, left - 1);
    };
    side("", 0, 4);
    int files = 0;
    for (const std::string& white : names)
        for (const std::string& black : names) {
            size_t count = white.size() + black.size();
            // Drops a white side with only a king, more than six pieces in all, and a black side
            // larger than white's.
            if (white.empty() || count > 4 || black.size() > white.size()) continue;
            // same sizes: one order only, the stronger pieces (in Q, R, B, N, P order) first
            auto rank = [&](const std::string& p) {
                // Maps Q, R, B, N, P to a, b, c, d, e, so that comparing strings compares
                // strength; the letters themselves would sort B before Q.
                std::string r;
                for (char c : p) r += static_cast<char>('a' + (std::strchr(letters, c) - letters));
                return r;
            };
            // For white R and black Q, "a" < "b" skips KRvKQ, while KQvKR is kept. Equal sides
            // such as KQvKQ stay as well.
            if (black.size() == white.size() && rank(black) < rank(white)) continue;
            std::ofstream(dir.file("K" + white + "vK" + black + ".rtbw"));
            files++;
        }
    // Sides of 1 to 4 pieces number 5, 15, 35 and 70. Against a bare king that is 125, then 15 for
    // one against one, 75 for two against one, 175 for three against one and 120 for two against
    // two: 510.
    ASSERT_EQ(files, 510);
    EXPECT_EQ(setSyzygyPath(dir.path), "info string found 510 tablebases\n");
    EXPECT_EQ(TBnum_piece, 254);
    EXPECT_EQ(TBnum_pawn, 256);
    EXPECT_EQ(TB_LARGEST, 6);
    setSyzygyPath("<empty>");
}

TEST(TablebaseRegistry, DirectoriesNamedLikeTablesAreNoTables) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("KQvK.rtbw"));
    copyFile(threeFourPieceDir() + "/KRvK.rtbw", dir.file("KRvK.rtbw"));
    // Only KRvK counts: a name that exists but is a directory is not taken for a table.
    EXPECT_EQ(setSyzygyPath(dir.path), "info string found 1 tablebases\n");
}

TEST(TablebaseRegistry, BlanksArePartOfDirectoryNames) {
    // Blanks are not trimmed, so either value names some other directory, where no table is found.
    EXPECT_EQ(setSyzygyPath(" " + threeFourPieceDir()), "info string found 0 tablebases\n");
    EXPECT_EQ(setSyzygyPath(threeFourPieceDir() + " "), "info string found 0 tablebases\n");
}

// Scans the whole hash and counts the slots in use, those with a key other than 0, that point to
// the entry.
int slotsHolding(const TablebaseEntry* entry) {
    int slots = 0;
    for (auto& bucket : TB_hash)
        for (TBHashSlot& slot : bucket) slots += slot.entry == entry && slot.key.load() != 0;
    return slots;
}

// Registers one signature alone, without looking for files.
TablebaseEntry* entryNamed(const char* name) {
    // Clearing first puts the new signature at index 0 of its array, the pawn array if it has
    // pawns. The pointer refers to that shared slot, so the next call changes what it shows.
    setSyzygyPath("<empty>");
    register_tb(name);
    return TBnum_pawn ? &TB_pawn[0] : &TB_piece[0];
}

TEST(TablebaseRegistry, SymmetricSignaturesTakeOneHashSlot) {
    EXPECT_EQ(slotsHolding(entryNamed("KQvKQ")), 1);
    EXPECT_TRUE(entryNamed("KQvKQ")->shape.symmetric);
    TablebaseEntry* asymmetric = entryNamed("KQvKR");
    // An unequal signature has one key for each assignment of colours, KQvKR and KRvKQ, and both
    // lead to the same entry. With equal sides the two keys coincide.
    EXPECT_EQ(slotsHolding(asymmetric), 2);
    EXPECT_FALSE(asymmetric->shape.symmetric);
}

// The expected layout. Pawn counts are compared only for tables with pawns and encodingType only
// for those without; the other columns are just filled with 0.
struct ShapeCase {
    const char* name;
    int pieceCount;
    int hasPawns;
    int encodingType;
    int leadingPawns;
    int otherPawns;
};

TEST(TablebaseRegistry, RecordsTheLayoutOfEachSignature) {
    // The side with fewer pawns leads, provided it has any: KPPvKP gives 1 and 2, KRvKPP gives 2
    // and 0. Without pawns, the type is 0 where some piece besides the kings occurs once, as in
    // KQRvK, and 2 where the only extra pieces are a pair, as in KNNvK.
    const ShapeCase cases[] = {
        {"KRPvKR", 5, 1, 0, 1, 0}, {"KPvKP", 4, 1, 0, 1, 1}, {"KRvKPP", 5, 1, 0, 2, 0},
        {"KPPvKP", 5, 1, 0, 1, 2}, {"KQRvK", 4, 0, 0, 0, 0}, {"KNNvK", 4, 0, 2, 0, 0},
        {"KQvKQ", 4, 0, 0, 0, 0},  {"KQvK", 3, 0, 0, 0, 0},  {"KRRvK", 4, 0, 2, 0, 0},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TableShape& shape = entryNamed(c.name)->shape;
        EXPECT_EQ(shape.pieceCount, c.pieceCount);
        EXPECT_EQ(shape.hasPawns, c.hasPawns);
        if (c.hasPawns) {
            EXPECT_EQ(shape.pawnCounts[0], c.leadingPawns);
            EXPECT_EQ(shape.pawnCounts[1], c.otherPawns);
        } else {
            EXPECT_EQ(shape.encodingType, c.encodingType);
        }
    }
}

TEST(TablebaseRegistry, MaterialKeysAndNames) {
    // Kings add nothing to the key, so bare kings give 0.
    EXPECT_EQ(calc_key(tbPositionOf("8/8/8/3k4/8/8/8/K7 w - - 0 1"), 0), 0u);
    const TBPosition kpk = tbPositionOf("8/8/8/3k4/8/8/P7/K7 w - - 0 1");
    EXPECT_EQ(calc_key(kpk, 0), 0xEC0ADE190C0F6003ull);
    EXPECT_EQ(calc_key(kpk, 1), 0xA24F0F571BB202E7ull);
    // Black is to move here, yet flag 0 still names white's pieces first: the order follows the
    // flag, not the side to move.
    const TBPosition kqrvkn = tbPositionOf("8/8/2n5/3k4/8/8/QR6/K7 b - - 0 1");
    char name[16];
    prt_str(kqrvkn, name, 0);
    EXPECT_STREQ(name, "KQRvKN");
    prt_str(kqrvkn, name, 1);
    EXPECT_STREQ(name, "KNvKQR");
    // Swapping the colours through the flag gives the same key as swapping them on the board,
    // which lets one table serve both colours.
    EXPECT_EQ(calc_key(kqrvkn, 1), calc_key(tbPositionOf("8/8/2N5/3K4/8/8/qr6/k7 w - - 0 1"), 0));
    EXPECT_NE(calc_key(kqrvkn, 1), calc_key(kqrvkn, 0));
}

}  // namespace
