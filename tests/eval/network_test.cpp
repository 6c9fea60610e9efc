// The network's evaluation: the built-in net, the formula of its format worked out independently,
// the symmetry of the two perspectives, and loading nets from files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "net_test_support.h"

namespace {

// Random games cycle through this list by index, and several tests use entry 1 as their fixed
// position, so its place matters. That entry has castling rights, an en passant square and both
// kings on file e, where a bucketed net mirrors both perspectives.
const std::vector<const char*> StartFens = {
    START_FEN,
    "r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14",
    "8/2P5/8/8/8/8/1k3p2/4K3 w - - 0 1",
    "8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54",
};

// The square each perspective's rows are read at, and the rows of its king's bucket: the board
// turned for Black, and mirrored left to right while a bucketed perspective's king is on files e-h.
int formulaSquare(const NetWeights& net, const Board& board, int perspective, int square) {
    // XOR with 56 reverses the rank and XOR with 7 the file, so the two flips combine in either
    // order. Black's king on g8 (62) gets flip 63 and is read at square 1, which is b1.
    int flip = perspective == WHITE ? 0 : 56;
    if (net.kingBuckets && fileOf(kingSquare(board, perspective)) >= 4) flip ^= 7;
    return square ^ flip;
}

// The king goes through the same turn and mirror as the pieces, so its file is 0 to 3 here and
// rank * 4 + file indexes a table of half a board. Kings on e1 and e8 both come out at index 3 and
// so share a bucket.
int formulaFirstRow(const NetWeights& net, const Board& board, int perspective) {
    // A count of 0 means a single set of rows, so the bucket layout must not be consulted.
    if (!net.kingBuckets) return 0;
    const int king = formulaSquare(net, board, perspective, kingSquare(board, perspective));
    return NNUE_INPUTS * nnueKingBucketLayout(net.kingBuckets)[rankOf(king) * 4 + fileOf(king)];
}

// The evaluation as the net's format defines it, in 64-bit arithmetic throughout.
int64_t formulaEvaluation(const NetWeights& net, const Board& board) {
    // Held as 32-bit values although they are cut to 16 bits below, because std::clamp needs all
    // three arguments of one type.
    int32_t acc[2][NNUE_HIDDEN];
    for (int p = WHITE; p <= BLACK; p++) {
        const int firstRow = formulaFirstRow(net, board, p);
        for (int i = 0; i < NNUE_HIDDEN; i++) {
            int32_t sum = net.featureBias[i];
            for (int sq = 0; sq < 64; sq++) {
                int piece = board.pieceAt[sq];
                if (piece == EMPTY) continue;
                // Rows are relative to the perspective: its own pieces fill the first 384 (six
                // types of 64 squares), the opponent's the next 384. An enemy piece of type 1 read
                // at square 10 uses row 384 + 64 + 10 = 458.
                const int row = (pieceColour(piece) == p ? 0 : 384) + pieceType(piece) * 64 + formulaSquare(net, board, p, sq);
                sum += net.featureWeights[firstRow + row][i];
            }
            // Keeps the low 16 bits, so a sum outside the int16 range wraps here: 32770 would
            // count as -32766.
            acc[p][i] = static_cast<int16_t>(sum);
        }
    }
    // The output weights are ordered by side to move, not by colour: the mover's accumulator meets
    // the first NNUE_HIDDEN weights of the head, the opponent's the second half.
    int us = board.sideToMove, bucket = netOutputBucket(board);
    const int16_t* weights = net.outputWeights[bucket];
    int64_t sum = 0;
    for (int i = 0; i < NNUE_HIDDEN; i++) {
        int64_t mine = std::clamp(acc[us][i], 0, NNUE_QA), theirs = std::clamp(acc[us ^ 1][i], 0, NNUE_QA);
        sum += mine * mine * weights[i] + theirs * theirs * weights[NNUE_HIDDEN + i];
    }
    // Squaring leaves the sum one factor NNUE_QA larger than the bias, so that factor goes before
    // the bias is added. Both divisions truncate toward zero, which makes their order part of the
    // result: merging them could change a score by one.
    return (sum / NNUE_QA + net.outputBias[bucket]) * NNUE_SCALE / (NNUE_QA * NNUE_QB);
}

// The same position with the colours swapped and the board turned top to bottom.
std::string colourFlippedFen(const Board& board) {
    char text[128];
    boardToFEN(board, text);
    std::string fen = text;
    std::vector<std::string> fields;
    // The last field has no space after it, so end becomes the text's length and start then passes
    // it, which ends the loop. A complete FEN gives six fields, and the code below indexes them
    // without checking.
    for (size_t start = 0; start <= fen.size();) {
        size_t end = fen.find(' ', start);
        if (end == std::string::npos) end = fen.size();
        fields.push_back(fen.substr(start, end - start));
        start = end + 1;
    }
    // Digits and dashes pass through unchanged, so one helper serves both the ranks and the
    // castling field, where KQkq becomes kqKQ.
    auto swapCase = [](std::string s) {
        for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
        return s;
    };
    std::vector<std::string> ranks;
    for (size_t start = 0; start <= fields[0].size();) {
        size_t end = fields[0].find('/', start);
        if (end == std::string::npos) end = fields[0].size();
        ranks.push_back(fields[0].substr(start, end - start));
        start = end + 1;
    }
    std::string placement;
    // ranks[0] is rank 8, as FEN writes it; walking from index 7 down puts the old rank 1 first.
    // The slash is left out after the last rank.
    for (int r = 7; r >= 0; r--) placement += swapCase(ranks[r]) + (r ? "/" : "");
    std::string side = fields[1] == "w" ? "b" : "w";
    std::string castling = fields[2] == "-" ? "-" : swapCase(fields[2]);
    std::string enPassant = fields[3];
    // An en passant square lies on rank 3 or 6, and turning the board exchanges the two: a6
    // becomes a3. The file stays.
    if (enPassant != "-") enPassant[1] = enPassant[1] == '3' ? '6' : '3';
    return placement + " " + side + " " + castling + " " + enPassant + " " + fields[4] + " " + fields[5];
}

// The file form of a net, with its length taken from the net's own bucket count. It serves both as
// the raw material for damaged files and as the basis for comparing nets.
std::vector<unsigned char> imageOf(const NetWeights& net) {
    std::vector<unsigned char> image(netFileBytes(net.kingBuckets));
    writeNet(net, image.data());
    return image;
}

// A net unlike the built-in one: every weight shifted, within the format's limits, and every
// output head different from the others.
std::unique_ptr<NetWeights> otherNet() {
    // Starts from the current NET, so a network must be loaded first and any patch a test has made
    // to NET is carried over.
    auto net = std::make_unique<NetWeights>(NET);
    for (auto& row : net->featureWeights)
        for (int16_t& w : row) w = static_cast<int16_t>(w / 2 + 3);
    for (int bucket = 0; bucket < NNUE_OUTPUT_BUCKETS; bucket++) {
        // Odd heads are negated and even heads raised by their number, so head 0 keeps its output
        // weights and differs by its bias alone. The clamp matters because w + bucket could pass
        // the limit, and the loader refuses such a file.
        for (int16_t& w : net->outputWeights[bucket])
            w = static_cast<int16_t>(std::clamp(bucket % 2 ? -w : w + bucket, -NNUE_OUTPUT_WEIGHT_LIMIT, NNUE_OUTPUT_WEIGHT_LIMIT));
        // Runs from 12345 for head 0 down to -1655 for head 7, so both signs of bias occur.
        net->outputBias[bucket] = 12345 - 2000 * bucket;
    }
    return net;
}

// The bytes of a first-version file (one output head, six header words), with a good checksum.
std::vector<unsigned char> versionOneImage() {
    const uint32_t words[6] = {1, NNUE_INPUTS, NNUE_HIDDEN, NNUE_QA, NNUE_QB, NNUE_SCALE};
    // Two bytes for each feature weight, for the NNUE_HIDDEN feature biases and for the 2 *
    // NNUE_HIDDEN weights of the one head, then a four-byte output bias.
    const size_t payload = 2 * (size_t(NNUE_INPUTS) * NNUE_HIDDEN + 3 * NNUE_HIDDEN) + 4;
    std::vector<unsigned char> image(NNUE_MAGIC, NNUE_MAGIC + 8);
    for (uint32_t word : words)
        for (int i = 0; i < 4; i++) image.push_back(static_cast<unsigned char>(word >> (8 * i)));
    image.resize(image.size() + payload, 1);
    // The hash covers magic, header and payload, so it has to be taken before its own eight bytes
    // are appended, low byte first.
    uint64_t hash = fnv1a64(image.data(), image.size());
    for (int i = 0; i < 8; i++) image.push_back(static_cast<unsigned char>(hash >> (8 * i)));
    return image;
}

// The process id keeps test processes running side by side from sharing a file; within one process
// the name must tell files apart. Failure is reported with EXPECT because ASSERT cannot be used in
// a function that returns a value.
std::string writeTempFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = testing::TempDir() + "morvane_net_" + std::to_string(getpid()) + "_" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr) << path;
    if (!out) return path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

// Compares what would be written to a file, so memory that is not part of the format has no say.
// Nets whose files differ in length are unequal.
bool sameNet(const NetWeights& a, const NetWeights& b) { return imageOf(a) == imageOf(b); }

TEST(Network, BuiltInNetReadsAndEvaluatesAsItsFormulaSays) {
    ensureNetwork();
    EXPECT_EQ(DEFAULT_NET_IMAGE_BYTES, NNUE_FILE_BYTES);
    std::vector<Board> positions = randomGamePositions(StartFens, 8, 120, 0x5eed01);
    // The odd step meets positions with either side to move, since neighbours within a game are
    // one move apart.
    for (size_t i = 0; i < positions.size(); i += 3) {
        const Board& board = positions[i];
        EXPECT_EQ(evaluateWithNet(board), formulaEvaluation(NET, board)) << "position " << i;
    }
}

TEST(Network, OutputBiasAndSignFollowTheFormula) {
    ensureNetwork();
    // NET is shared by every test in the process, so a test that patches it keeps a copy and puts
    // it back at the end.
    std::unique_ptr<NetWeights> saved = std::make_unique<NetWeights>(NET);
    // NNUE_QA * NNUE_QB moves the score by exactly NNUE_SCALE; the value with + 5 leaves a
    // remainder on the negative side, where truncation and flooring differ. The two largest lie
    // near the int32 limits, so the arithmetic after them needs 64 bits.
    const int biases[] = {0, 1, -1, NNUE_QA * NNUE_QB, -7 * NNUE_QA * NNUE_QB + 5, 2000000000, -2000000000};
    Board board;
    ASSERT_TRUE(boardFromFEN(board, StartFens[1], 0));
    for (int bias : biases) {
        NET.outputBias[netOutputBucket(board)] = bias;
        EXPECT_EQ(evaluateWithNet(board), formulaEvaluation(NET, board)) << bias;
    }
    NET = *saved;
}

// Four piece counts a head: 2 to 5 pieces head 0, .., 30 to 32 head 7.
TEST(Network, TheOutputBucketFollowsThePieceCount) {
    struct Case {
        int pieces, bucket;
    };
    // The cases sit on both sides of the steps and agree with (pieces - 2) / 4: 5 gives 0, 6 gives
    // 1, 29 gives 6 and 30 gives 7.
    const Case cases[] = {{2, 0}, {5, 0}, {6, 1}, {9, 1}, {10, 2}, {17, 3}, {21, 4}, {25, 5}, {29, 6}, {30, 7}, {32, 7}};
    for (const Case& c : cases) EXPECT_EQ(nnueOutputBucket(c.pieces), c.bucket) << c.pieces;
}

// A net whose heads differ only in their biases evaluates each position with the head of its
// piece count, from scratch and through the evaluation of a given accumulator, in every path.
TEST(Network, EachPositionIsEvaluatedWithTheHeadOfItsPieceCount) {
    ensureNetwork();
    std::unique_ptr<NetWeights> saved = std::make_unique<NetWeights>(NET);
    // With every output weight zero the accumulators contribute nothing and the head's bias alone
    // makes the score. The final scaling undoes the factor in that bias, so head 2 must give 300.
    for (auto& head : NET.outputWeights)
        for (int16_t& w : head) w = 0;
    // Head b says 100 * (b + 1) centipawns, whatever the position.
    for (int bucket = 0; bucket < NNUE_OUTPUT_BUCKETS; bucket++)
        NET.outputBias[bucket] = (bucket + 1) * 100 * NNUE_QA * NNUE_QB / NNUE_SCALE;
    struct Case {
        const char* fen;
        int bucket;
    };
    const Case cases[] = {
        {"8/8/4k3/8/8/8/8/4K3 w - - 0 1", 0},                                       // 2 pieces
        {"8/8/4k3/8/2P5/8/1p6/4K2R b - - 0 1", 0},                                  // 5
        {"8/8/4k3/8/2P5/8/1p6/4K1NR w - - 0 1", 1},                                 // 6
        {"8/2p2p2/1p2k1p1/8/2P5/8/1P3P2/4K3 w - - 0 1", 1},                         // 9
        {"8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54", 2},                     // 12
        {"r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14", 6},  // 28
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR b KQkq - 0 1", 7},            // 31
        {START_FEN, 7},                                                             // 32
    };
    for (NetPath path : {NET_PATH_SCALAR, fastestNetPath()}) {
        // Declared inside the loop so that each path ends with its scope and the fastest kernels
        // are back before the next one is set.
        NetPathScope scope{path};
        for (const Case& c : cases) {
            Board board;
            ASSERT_TRUE(boardFromFEN(board, c.fen, 0)) << c.fen;
            EXPECT_EQ(netOutputBucket(board), c.bucket) << c.fen;
            EXPECT_EQ(evaluateWithNet(board), 100 * (c.bucket + 1)) << c.fen;
            NetAccumulator accumulator;
            refreshAccumulator(accumulator, board);
            EXPECT_EQ(evaluateAccumulator(accumulator, board), 100 * (c.bucket + 1)) << c.fen;
        }
    }
    // Must come before otherNet(), which derives its heads from NET: from the zeroed weights,
    // every odd head would be all zero again.
    NET = *saved;

    // Heads that differ in every weight: the formula, head by head, over positions of every size.
    NET = *otherNet();
    std::vector<Board> positions = randomGamePositions(StartFens, 8, 200, 0x5eed03);
    bool seen[NNUE_OUTPUT_BUCKETS] = {};
    for (size_t i = 0; i < positions.size(); i += 3) {
        seen[netOutputBucket(positions[i])] = true;
        EXPECT_EQ(evaluateWithNet(positions[i]), formulaEvaluation(NET, positions[i])) << "position " << i;
    }
    // Guards the loop above against proving little: if the games stayed within a few piece counts,
    // most heads would go untested.
    EXPECT_GE(std::count(seen, seen + NNUE_OUTPUT_BUCKETS, true), 4);
    NET = *saved;
}

TEST(Network, ColourFlippedPositionsEvaluateTheSame) {
    ensureNetwork();
    std::vector<Board> positions = randomGamePositions(StartFens, 6, 100, 0x5eed02);
    int distinct = 0;
    for (size_t i = 0; i < positions.size(); i += 2) {
        std::string flipped = colourFlippedFen(positions[i]);
        Board mirror;
        ASSERT_TRUE(boardFromFEN(mirror, flipped.c_str(), 0)) << flipped;
        EXPECT_EQ(evaluateWithNet(positions[i]), evaluateWithNet(mirror)) << flipped;
        // A net that gives one score to everything would pass the symmetry check, so the test also
        // counts scores that differ from the first position's.
        distinct += evaluateWithNet(positions[i]) != evaluateWithNet(positions[0]);
    }
    EXPECT_GT(distinct, 0) << "the net gives every position the same score";
}

TEST(Network, FilesLoadOrAreRefusedWithTheCurrentNetKept) {
    ensureNetwork();
    const std::unique_ptr<NetWeights> builtIn = std::make_unique<NetWeights>(NET);
    const std::unique_ptr<NetWeights> other = otherNet();
    // The damaged files are built from a net other than the current one, so a refusal that had
    // already copied some weights would show up against builtIn.
    const std::vector<unsigned char> good = imageOf(*other);

    std::vector<unsigned char> shortImage(good.begin(), good.end() - 1);
    std::vector<unsigned char> longImage = good;
    longImage.push_back(0);
    std::vector<unsigned char> badMagic = good;
    badMagic[3] ^= 1;
    std::vector<unsigned char> badShape = good;
    // Eight magic bytes, then four-byte words: word 2 starts at byte 16. The checksum is left
    // stale, yet the expected reason is the header, so the header has to be checked first.
    badShape[8 + 4 * 2] ^= 1;  // the hidden width
    std::vector<unsigned char> badBuckets = good;
    badBuckets[8 + 4 * 3] ^= 1;  // the output buckets
    // A net of the first version, whole and with its checksum, and one with its version word
    // raised but its length unchanged: refused by the header, not mistaken for a cut file.
    std::vector<unsigned char> versionOne = versionOneImage(), versionOneRaised = versionOneImage();
    // Byte 8 is the low byte of the version word. Word 3 of a first-version header is NNUE_QA,
    // where the current layout has the output bucket count, which is why the expected message
    // speaks of 181 output buckets.
    versionOneRaised[8] = static_cast<unsigned char>(NNUE_VERSION);
    // A net of the second version (output weights times 64), with its checksum.
    std::vector<unsigned char> versionTwo = good;
    versionTwo[8] = 2;
    for (int i = 0; i < 4; i++) versionTwo[8 + 4 * 5 + i] = static_cast<unsigned char>(64 >> (8 * i));
    // The checksum is made good again so that the version word is what the refusal rests on.
    const uint64_t versionTwoHash = fnv1a64(versionTwo.data(), NNUE_HEADER_BYTES + NNUE_PAYLOAD_BYTES);
    for (int i = 0; i < 8; i++)
        versionTwo[NNUE_HEADER_BYTES + NNUE_PAYLOAD_BYTES + i] = static_cast<unsigned char>(versionTwoHash >> (8 * i));
    std::vector<unsigned char> badChecksum = good;
    // A flipped bit in the payload leaves length and header intact, so only the checksum can
    // reveal it.
    badChecksum[NNUE_HEADER_BYTES + 1000] ^= 0x40;
    std::unique_ptr<NetWeights> tooHeavy = std::make_unique<NetWeights>(*other);
    // The three overweight nets break the limit by one in the last head, the first head and the
    // last weight of a middle head, so a range check that skips heads or the second half of one is
    // caught.
    tooHeavy->outputWeights[NNUE_OUTPUT_BUCKETS - 1][17] = NNUE_OUTPUT_WEIGHT_LIMIT + 1;
    std::unique_ptr<NetWeights> tooLight = std::make_unique<NetWeights>(*other);
    tooLight->outputWeights[0][NNUE_HIDDEN + 3] = -NNUE_OUTPUT_WEIGHT_LIMIT - 1;
    std::unique_ptr<NetWeights> tooHeavyInTheMiddle = std::make_unique<NetWeights>(*other);
    tooHeavyInTheMiddle->outputWeights[3][2 * NNUE_HIDDEN - 1] = NNUE_OUTPUT_WEIGHT_LIMIT + 1;

    const std::string hidden = std::to_string(NNUE_HIDDEN);
    struct Case {
        std::string path;
        std::string why;
    };
    // The order counts: entry 10, the bad checksum, is used again after the good file has been
    // loaded.
    const Case refused[] = {
        {testing::TempDir() + "morvane_no_such_net.nnue", "cannot be read"},
        {writeTempFile("empty.nnue", {}), "cannot be read"},
        {writeTempFile("short.nnue", shortImage), "wrong size"},
        {writeTempFile("long.nnue", longImage), "wrong size"},
        {writeTempFile("magic.nnue", badMagic), "wrong header"},
        {writeTempFile("shape.nnue", badShape), "wrong header: hidden " + std::to_string(NNUE_HIDDEN ^ 1) + ", not " + hidden},
        {writeTempFile("buckets.nnue", badBuckets), "wrong header: output buckets 9, not 8"},
        {writeTempFile("version1.nnue", versionOne), "wrong header: version 1, not 3 or 4"},
        {writeTempFile("version1raised.nnue", versionOneRaised), "wrong header: output buckets 181, not 8"},
        {writeTempFile("version2.nnue", versionTwo), "wrong header: version 2, not 3 or 4"},
        {writeTempFile("checksum.nnue", badChecksum), "wrong checksum"},
        {writeTempFile("heavy.nnue", imageOf(*tooHeavy)), "output weight out of range"},
        {writeTempFile("light.nnue", imageOf(*tooLight)), "output weight out of range"},
        {writeTempFile("middle.nnue", imageOf(*tooHeavyInTheMiddle)), "output weight out of range"},
    };
    for (const Case& c : refused) {
        // Starts empty, so a refusal that gives no reason fails the comparison below.
        const char* why = "";
        EXPECT_FALSE(loadNetFile(c.path.c_str(), &why)) << c.path;
        EXPECT_EQ(std::string(why), c.why) << c.path;
        EXPECT_TRUE(sameNet(NET, *builtIn)) << c.path;
    }

    Board board;
    ASSERT_TRUE(boardFromFEN(board, StartFens[1], 0));
    const int builtInScore = evaluateWithNet(board);
    std::string goodPath = writeTempFile("good.nnue", good);
    const char* why = "";
    ASSERT_TRUE(loadNetFile(goodPath.c_str(), &why)) << why;
    EXPECT_TRUE(sameNet(NET, *other));
    EXPECT_NE(evaluateWithNet(board), builtInScore);

    // A refusal after a loaded file keeps the loaded file's net, not the built-in one.
    EXPECT_FALSE(loadNetFile(refused[10].path.c_str(), &why));
    EXPECT_STREQ(why, "wrong checksum");
    EXPECT_TRUE(sameNet(NET, *other));

    // Needed for the tests that follow as well: ensureNetwork initialises once per process and
    // would not bring the built-in net back.
    loadDefaultNet();
    EXPECT_TRUE(sameNet(NET, *builtIn));
    EXPECT_EQ(evaluateWithNet(board), builtInScore);
    for (const Case& c : refused) std::remove(c.path.c_str());
    std::remove(goodPath.c_str());
}

// Nets with king buckets: each perspective reads the rows of its own king's bucket, with the board
// mirrored while that king is on files e-h, on every path of the inner loops.
TEST(Network, NetsWithKingBucketsEvaluateAsTheirFormulaSays) {
    ensureNetwork();
    const std::unique_ptr<NetWeights> saved = std::make_unique<NetWeights>(NET);
    const std::vector<Board> positions = randomGamePositions(StartFens, 8, 160, 0x5eed04);
    for (int kingBuckets : {4, 8}) {
        NET = *randomNet(kingBuckets, 0xb0c4e7 + kingBuckets);
        for (int path = NET_PATH_SCALAR; path < NET_PATH_COUNT; path++) {
            // Paths that are not available here are skipped, so how many get tested depends on the
            // machine.
            if (!netPathAvailable(static_cast<NetPath>(path))) continue;
            NetPathScope scope{static_cast<NetPath>(path)};
            for (size_t i = 0; i < positions.size(); i += 5)
                EXPECT_EQ(evaluateWithNet(positions[i]), formulaEvaluation(NET, positions[i]))
                    << kingBuckets << " buckets, " << netPathName(static_cast<NetPath>(path)) << ", position " << i;
        }
        // Castling is no input, so a position and its mirror image evaluate alike.
        for (const char* fen : {"r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10",
                                "8/2P5/8/8/8/8/1k3p2/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1"}) {
            Board board, mirror;
            ASSERT_TRUE(boardFromFEN(board, fen, 0));
            std::string text = fen;
            std::string placement = text.substr(0, text.find(' ')), mirrored;
            for (size_t start = 0; start <= placement.size();) {
                size_t end = std::min(placement.find('/', start), placement.size());
                std::string rank = placement.substr(start, end - start);
                // Empty runs are single digits, so reversing the characters mirrors the rank:
                // PP2BPPP becomes PPPB2PP.
                std::reverse(rank.begin(), rank.end());
                mirrored += rank + (end < placement.size() ? "/" : "");
                start = end + 1;
            }
            // The rest of the FEN is copied as it stands, which works because these positions have
            // neither castling rights nor an en passant square; those would need mirroring too.
            ASSERT_TRUE(boardFromFEN(mirror, (mirrored + text.substr(text.find(' '))).c_str(), 0)) << mirrored;
            // A king on e1 is mirrored to d1 by the net, while in the mirror image it already
            // stands on d1 and is left there, so both boards read the same rows.
            EXPECT_EQ(evaluateWithNet(board), evaluateWithNet(mirror)) << fen;
        }
    }
    NET = *saved;
}

TEST(Network, NetsWithKingBucketsLoadAndUnknownCountsAreRefused) {
    ensureNetwork();
    const std::unique_ptr<NetWeights> builtIn = std::make_unique<NetWeights>(NET);
    const std::unique_ptr<NetWeights> bucketed = randomNet(8, 0xb0c4e8);
    const std::vector<unsigned char> good = imageOf(*bucketed);
    ASSERT_EQ(good.size(), netFileBytes(8));
    ASSERT_EQ(good[8], NNUE_BUCKETED_VERSION);
    // Another count in the header, with the checksum made good again.
    auto withBuckets = [&](uint32_t count) {
        // In a bucketed file the king bucket count is a four-byte word directly after the common
        // header. The hash covers all but the last eight bytes, and redoing it leaves the count as
        // the one thing wrong.
        std::vector<unsigned char> image = good;
        for (int i = 0; i < 4; i++) image[NNUE_HEADER_BYTES + i] = static_cast<unsigned char>(count >> (8 * i));
        const size_t hashed = image.size() - 8;
        const uint64_t hash = fnv1a64(image.data(), hashed);
        for (int i = 0; i < 8; i++) image[hashed + i] = static_cast<unsigned char>(hash >> (8 * i));
        return image;
    };
    std::vector<unsigned char> cut(good.begin(), good.end() - 100);
    // Ends halfway through the king bucket word, so the loader has to notice the length before it
    // can trust a count.
    std::vector<unsigned char> headerOnly(good.begin(), good.begin() + NNUE_HEADER_BYTES + 2);
    const std::pair<std::string, std::vector<unsigned char>> refused[] = {
        {"wrong header: king buckets 5, not 4 or 8", withBuckets(5)},
        {"wrong header: king buckets 0, not 4 or 8", withBuckets(0)},
        {"wrong header: king buckets 4294967295, not 4 or 8", withBuckets(0xffffffffu)},
        {"wrong size", withBuckets(4)},  // a 4-bucket header on the rows of 8
        {"wrong size", cut},
        {"wrong size", headerOnly},
    };
    for (const auto& [reason, image] : refused) {
        const std::string path = writeTempFile("bucketed_refused.nnue", image);
        const char* why = "";
        EXPECT_FALSE(loadNetFile(path.c_str(), &why)) << reason;
        EXPECT_EQ(std::string(why), reason);
        EXPECT_TRUE(sameNet(NET, *builtIn)) << reason;
        // Each case writes to the same path, so the file is removed before the next one is
        // written.
        std::remove(path.c_str());
    }

    const std::string path = writeTempFile("bucketed.nnue", good);
    const char* why = "";
    ASSERT_TRUE(loadNetFile(path.c_str(), &why)) << why;
    EXPECT_EQ(NET.kingBuckets, 8);
    EXPECT_TRUE(sameNet(NET, *bucketed));
    Board board;
    ASSERT_TRUE(boardFromFEN(board, StartFens[1], 0));
    // The formula runs on the net in memory that the file was made from, not on NET, so a loading
    // error cannot hide on both sides of the comparison.
    EXPECT_EQ(evaluateWithNet(board), formulaEvaluation(*bucketed, board));
    // Back to a net without buckets: its rows alone, read as before.
    loadDefaultNet();
    // Going from 8 buckets to none must also reset the count; a stale 8 would keep mirroring the
    // board and looking for bucket rows.
    EXPECT_EQ(NET.kingBuckets, 0);
    EXPECT_TRUE(sameNet(NET, *builtIn));
    EXPECT_EQ(evaluateWithNet(board), formulaEvaluation(NET, board));
    std::remove(path.c_str());
}

}  // namespace
