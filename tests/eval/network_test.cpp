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

const std::vector<const char*> StartFens = {
    START_FEN,
    "r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14",
    "8/2P5/8/8/8/8/1k3p2/4K3 w - - 0 1",
    "8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54",
};

// The evaluation as the net's format defines it, in 64-bit arithmetic throughout.
int64_t formulaEvaluation(const NetWeights& net, const Board& board) {
    int32_t acc[2][NNUE_HIDDEN];
    for (int p = WHITE; p <= BLACK; p++) {
        for (int i = 0; i < NNUE_HIDDEN; i++) {
            int32_t sum = net.featureBias[i];
            for (int sq = 0; sq < 64; sq++) {
                int piece = board.pieceAt[sq];
                if (piece == EMPTY) continue;
                sum += net.featureWeights[nnueFeature(p, pieceColour(piece), pieceType(piece), sq)][i];
            }
            acc[p][i] = static_cast<int16_t>(sum);
        }
    }
    int us = board.sideToMove;
    int64_t sum = 0;
    for (int i = 0; i < NNUE_HIDDEN; i++) {
        int64_t mine = std::clamp(acc[us][i], 0, NNUE_QA), theirs = std::clamp(acc[us ^ 1][i], 0, NNUE_QA);
        sum += mine * mine * net.outputWeights[i] + theirs * theirs * net.outputWeights[NNUE_HIDDEN + i];
    }
    return (sum / NNUE_QA + net.outputBias) * NNUE_SCALE / (NNUE_QA * NNUE_QB);
}

// The same position with the colours swapped and the board turned top to bottom.
std::string colourFlippedFen(const Board& board) {
    char text[128];
    boardToFEN(board, text);
    std::string fen = text;
    std::vector<std::string> fields;
    for (size_t start = 0; start <= fen.size();) {
        size_t end = fen.find(' ', start);
        if (end == std::string::npos) end = fen.size();
        fields.push_back(fen.substr(start, end - start));
        start = end + 1;
    }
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
    for (int r = 7; r >= 0; r--) placement += swapCase(ranks[r]) + (r ? "/" : "");
    std::string side = fields[1] == "w" ? "b" : "w";
    std::string castling = fields[2] == "-" ? "-" : swapCase(fields[2]);
    std::string enPassant = fields[3];
    if (enPassant != "-") enPassant[1] = enPassant[1] == '3' ? '6' : '3';
    return placement + " " + side + " " + castling + " " + enPassant + " " + fields[4] + " " + fields[5];
}

std::vector<unsigned char> imageOf(const NetWeights& net) {
    std::vector<unsigned char> image(NNUE_FILE_BYTES);
    writeNet(net, image.data());
    return image;
}

// A net unlike the built-in one: every weight shifted, within the format's limits.
std::unique_ptr<NetWeights> otherNet() {
    auto net = std::make_unique<NetWeights>(NET);
    for (auto& row : net->featureWeights)
        for (int16_t& w : row) w = static_cast<int16_t>(w / 2 + 3);
    for (int16_t& w : net->outputWeights) w = static_cast<int16_t>(-w);
    net->outputBias = 12345;
    return net;
}

std::string writeTempFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = testing::TempDir() + "morvane_net_" + std::to_string(getpid()) + "_" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr) << path;
    if (!out) return path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

bool sameNet(const NetWeights& a, const NetWeights& b) { return imageOf(a) == imageOf(b); }

TEST(Network, BuiltInNetReadsAndEvaluatesAsItsFormulaSays) {
    ensureNetwork();
    EXPECT_EQ(DEFAULT_NET_IMAGE_BYTES, NNUE_FILE_BYTES);
    std::vector<Board> positions = randomGamePositions(StartFens, 8, 120, 0x5eed01);
    for (size_t i = 0; i < positions.size(); i += 3) {
        const Board& board = positions[i];
        EXPECT_EQ(evaluateWithNet(board), formulaEvaluation(NET, board)) << "position " << i;
    }
}

TEST(Network, OutputBiasAndSignFollowTheFormula) {
    ensureNetwork();
    std::unique_ptr<NetWeights> saved = std::make_unique<NetWeights>(NET);
    const int biases[] = {0, 1, -1, NNUE_QA * NNUE_QB, -7 * NNUE_QA * NNUE_QB + 5, 2000000000, -2000000000};
    Board board;
    ASSERT_TRUE(boardFromFEN(board, StartFens[1], 0));
    for (int bias : biases) {
        NET.outputBias = bias;
        EXPECT_EQ(evaluateWithNet(board), formulaEvaluation(NET, board)) << bias;
    }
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
        distinct += evaluateWithNet(positions[i]) != evaluateWithNet(positions[0]);
    }
    EXPECT_GT(distinct, 0) << "the net gives every position the same score";
}

TEST(Network, FilesLoadOrAreRefusedWithTheCurrentNetKept) {
    ensureNetwork();
    const std::unique_ptr<NetWeights> builtIn = std::make_unique<NetWeights>(NET);
    const std::unique_ptr<NetWeights> other = otherNet();
    const std::vector<unsigned char> good = imageOf(*other);

    std::vector<unsigned char> shortImage(good.begin(), good.end() - 1);
    std::vector<unsigned char> longImage = good;
    longImage.push_back(0);
    std::vector<unsigned char> badMagic = good;
    badMagic[3] ^= 1;
    std::vector<unsigned char> badShape = good;
    badShape[8 + 4 * 2] ^= 1;  // the hidden width
    std::vector<unsigned char> badChecksum = good;
    badChecksum[NNUE_HEADER_BYTES + 1000] ^= 0x40;
    std::unique_ptr<NetWeights> tooHeavy = std::make_unique<NetWeights>(*other);
    tooHeavy->outputWeights[17] = NNUE_OUTPUT_WEIGHT_LIMIT + 1;
    std::unique_ptr<NetWeights> tooLight = std::make_unique<NetWeights>(*other);
    tooLight->outputWeights[NNUE_HIDDEN + 3] = -NNUE_OUTPUT_WEIGHT_LIMIT - 1;

    struct Case {
        std::string path;
        const char* why;
    };
    const Case refused[] = {
        {testing::TempDir() + "morvane_no_such_net.nnue", "cannot be read"},
        {writeTempFile("empty.nnue", {}), "cannot be read"},
        {writeTempFile("short.nnue", shortImage), "wrong size"},
        {writeTempFile("long.nnue", longImage), "wrong size"},
        {writeTempFile("magic.nnue", badMagic), "wrong header"},
        {writeTempFile("shape.nnue", badShape), "wrong header"},
        {writeTempFile("checksum.nnue", badChecksum), "wrong checksum"},
        {writeTempFile("heavy.nnue", imageOf(*tooHeavy)), "output weight out of range"},
        {writeTempFile("light.nnue", imageOf(*tooLight)), "output weight out of range"},
    };
    for (const Case& c : refused) {
        const char* why = "";
        EXPECT_FALSE(loadNetFile(c.path.c_str(), &why)) << c.path;
        EXPECT_STREQ(why, c.why) << c.path;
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
    EXPECT_FALSE(loadNetFile(refused[6].path.c_str(), &why));
    EXPECT_TRUE(sameNet(NET, *other));

    loadDefaultNet();
    EXPECT_TRUE(sameNet(NET, *builtIn));
    EXPECT_EQ(evaluateWithNet(board), builtInScore);
    for (const Case& c : refused) std::remove(c.path.c_str());
    std::remove(goodPath.c_str());
}

}  // namespace
