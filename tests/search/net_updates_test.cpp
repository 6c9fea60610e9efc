// The network's accumulators kept by the search's make step: after every move of random games
// (both chess variants, castling, en passant, every promotion, null moves, take-backs and a table
// move made again after its siblings) they equal a computation from scratch, and a whole search
// computes only its roots' in full.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "eval/nnue/accumulator.h"
#include "eval/nnue/net_kernels.h"
#include "eval/nnue/network.h"
#include "moves/movegen.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/net_line.h"
#include "search/node_steps.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/tt.h"
#include "search_test_support.h"
#include "support/test_random.h"
#include "eval/net_test_support.h"

namespace {

#ifdef MORVANE_SANITIZED
// Random legal games run on one search thread through apply and unapply, and the accumulator that
// lineAccumulator returns for a height is compared byte for byte with one refreshAccumulator
// builds from the board alone. Height counts plies since the last startNetLine, so board and
// height have to move together. The later tests run whole searches instead, counting full
// refreshes, comparing node counts between kernel paths and checking that extreme net scores are
// bounded. NET and NET_KERNELS are globals, so a test that replaces them has to put them back.
constexpr int GAMES_PER_START = 2;
#else
constexpr int GAMES_PER_START = 12;
#endif
// A cap only: a game ends earlier when there is no legal move or the key history is nearly full.
constexpr int PLIES_PER_GAME = 300;

// The third position has a white pawn on e5 that can take d5 en passant at once, and pawns one
// step from promotion that can also capture a rook while promoting, as b7xa8 does.
const char* const StandardStarts[] = {
    START_FEN,
    "r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1",
    "1r2k3/2P5/8/8/8/8/5p2/4K1N1 w - - 0 1",
};

// The castling letters name the rooks' files. In the last position White castling with the g-rook
// swaps king and rook, f1 to g1 and g1 to f1, so the squares left and the squares entered overlap.
const char* const Chess960Starts[] = {
    "nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w GBgb - 0 1",
    "rkrnbbqn/pppppppp/8/8/8/8/PPPPPPPP/RKRNBBQN w CAca - 0 1",
    "qnrbkrbn/pppppppp/8/8/8/8/PPPPPPPP/QNRBKRBN w FCfc - 0 1",
    "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1",
    "4k1r1/8/8/8/8/8/8/R4KR1 w GAg - 0 1",
};

// Counts of the rare events, checked after the games so that a test cannot pass without having met
// them.
struct Coverage {
    int castles = 0, enPassants = 0, captures = 0, nullMoves = 0, remakes = 0;
    int kingCrossings = 0;  // king moves to another bucket or side of a net with king buckets
    int promotions[6] = {};
};

// The board must be the position at this height. A failed ASSERT returns only from this helper, so
// the game plays on and the tests look at HasFatalFailure afterwards.
void expectAccumulatorIsFresh(SearchThread& thread, int height, const char* what) {
    const NetAccumulator& kept = lineAccumulator(thread, height);
    NetAccumulator fresh;
    refreshAccumulator(fresh, thread.board);
    char fen[128];
    boardToFEN(thread.board, fen);
    ASSERT_EQ(std::memcmp(kept.values, fresh.values, sizeof fresh.values), 0) << what << " at " << fen;
}

// Castling, en passant and promotions are rare in random play: when the position offers any,
// one of them is played half the time.
Move pickMove(const Move* moves, int count, TestRandom& random) {
    std::vector<Move> special;
    for (int i = 0; i < count; i++)
        if (kindOf(moves[i]) != MOVE_NORMAL) special.push_back(moves[i]);
    // With 3 special moves among 30, each is chosen with probability 1/2 * 1/3 + 1/2 * 1/30, about
    // 18%, instead of 3%. The caller has ruled out an empty move list, so the draw below always
    // has something to choose from.
    if (!special.empty() && random.below(2)) return special[random.below(static_cast<int>(special.size()))];
    return moves[random.below(count)];
}

// Must run before the move is made: the moving piece is read from its origin square and the
// captured one from the target square.
void noteCoverage(const Board& before, Move move, Coverage& coverage) {
    if (kindOf(move) == MOVE_CASTLE) coverage.castles++;
    if (kindOf(move) == MOVE_ENPASSANT) coverage.enPassants++;
    if (kindOf(move) == MOVE_PROMOTION) coverage.promotions[promotedType(move)]++;
    // Castling is left out because its target square need not be the king's landing square. An en
    // passant capture is not counted here either, since its target square is empty.
    if (kindOf(move) != MOVE_CASTLE && before.pieceAt[toSquare(move)] != EMPTY) coverage.captures++;
    if (pieceType(before.pieceAt[fromSquare(move)]) == KING) {
        const int to = kindOf(move) == MOVE_CASTLE ? castleSquares(fromSquare(move), toSquare(move)).kingTo : toSquare(move);
        coverage.kingCrossings += kingMoveNeedsRefresh(NET, before.sideToMove, fromSquare(move), to);
    }
}

// Each ply may first try a null move and a sibling sequence, both taken back completely, before
// the chosen move is made for good.
void playRandomGame(SearchThread& thread, const char* fen, int chess960, TestRandom& random, Coverage& coverage) {
    Board& board = thread.board;
    ASSERT_TRUE(boardFromFEN(board, fen, chess960)) << fen;
    // Makes the position just set up height 0 of the line, so nothing kept from the previous game
    // is built upon.
    startNetLine(thread);
    int height = 0;
    for (int ply = 0; ply < PLIES_PER_GAME; ply++) {
        // The moves are generated on a copy, so the thread's board stays untouched whatever the
        // generator does to its argument.
        Board copy = board;
        Move moves[MAX_MOVES];
        int count = 0;
        genAllLegalMoves(copy, moves, count);
        // Going on leaves at least three free history entries, enough for the moves tried here one
        // at a time on top of the game. This return skips the check at the end of the game.
        if (count == 0 || board.historyLength >= KEY_HISTORY_SIZE - 2) return;
        const Move move = pickMove(moves, count, random);

        // A side in check cannot pass, so the null move is tried only out of check.
        if (board.checkers == 0 && random.below(8) == 0) {
            // The null move copies; taking it back leaves the ply below as it was.
            apply(thread, board, MOVE_NULL, height);
            expectAccumulatorIsFresh(thread, height + 1, "after a null move");
            unapply(thread, board, MOVE_NULL, height);
            expectAccumulatorIsFresh(thread, height, "after taking back a null move");
            coverage.nullMoves++;
        }
        // A sibling needs a second move. The offset never lands on the move itself: with 5 moves
        // and the chosen one at index 3, the sum runs from 4 to 7, which modulo 5 gives 4, 0, 1 or
        // 2.
        if (count > 1 && random.below(6) == 0) {
            // As the singular test does it: the move, a sibling over its slot, the move made again.
            Move sibling = moves[(random.below(count - 1) + 1 + static_cast<int>(std::find(moves, moves + count, move) - moves)) % count];
            ASSERT_TRUE(apply(thread, board, move, height));
            // Called for its effect, the result being unused: it has the slot above computed for
            // this move before the sibling takes the slot over.
            lineAccumulator(thread, height + 1);
            unapply(thread, board, move, height);
            ASSERT_TRUE(apply(thread, board, sibling, height));
            expectAccumulatorIsFresh(thread, height + 1, "after a sibling");
            unapply(thread, board, sibling, height);
            applyForSearch(thread, board, move, height);
            expectAccumulatorIsFresh(thread, height + 1, "after making the move again");
            unapply(thread, board, move, height);
            coverage.remakes++;
        }

        noteCoverage(board, move, coverage);
        ASSERT_TRUE(apply(thread, board, move, height)) << "a legal move was refused";
        height++;
        // Checked now and then, so that some checks bring several plies up to date at once.
        if (random.below(3) == 0) expectAccumulatorIsFresh(thread, height, "after a move");
        // The trials above reach height + 1, so the line restarts here, with the current position
        // as its new height 0, before any ply could go past MAX_PLY.
        if (height == MAX_PLY) {
            expectAccumulatorIsFresh(thread, height, "at the deepest ply");
            startNetLine(thread);
            height = 0;
        }
    }
    expectAccumulatorIsFresh(thread, height, "at the end of the game");
}

TEST(NetUpdates, IncrementalAccumulatorsMatchFreshOnesInRandomGames) {
    static const NetReadStatus status = initNetwork();
    ASSERT_EQ(status, NET_OK);
    TestSearch search;
    // A fixed seed makes the games repeatable. The generator is carried on from game to game, so
    // each round plays different moves from the same starts.
    TestRandom random{{0x17c4e5}};
    Coverage coverage;
    for (int g = 0; g < GAMES_PER_START; g++) {
        for (const char* fen : StandardStarts) playRandomGame(*search.thread, fen, 0, random, coverage);
        for (const char* fen : Chess960Starts) playRandomGame(*search.thread, fen, 1, random, coverage);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(coverage.castles, 0);
    EXPECT_GT(coverage.enPassants, 0);
    EXPECT_GT(coverage.captures, 0);
    EXPECT_GT(coverage.nullMoves, 0);
    EXPECT_GT(coverage.remakes, 0);
    for (int type = KNIGHT; type <= QUEEN; type++) EXPECT_GT(coverage.promotions[type], 0) << "promotions to " << type;
}

// The same with nets of king buckets: a king that crosses into another bucket or to the other
// side of the board has its perspective computed through the thread's cache, the other one
// updated, on every path.
TEST(NetUpdates, AccumulatorsOfNetsWithKingBucketsMatchFreshOnesInRandomGames) {
    static const NetReadStatus status = initNetwork();
    ASSERT_EQ(status, NET_OK);
    // The random nets below overwrite the global NET, so each way out after that has to copy this
    // one back.
    const auto saved = std::make_unique<NetWeights>(NET);
    TestSearch search;
    TestRandom random{{0x17c4e6}};
    for (int kingBuckets : {4, 8}) {
        NET = *randomNet(kingBuckets, 0x5eed10 + kingBuckets);
        for (NetPath path : {NET_PATH_SCALAR, fastestNetPath()}) {
            NetPathScope scope{path};
            // Counted anew for each net and path, so every combination must meet its own king
            // crossings and castlings.
            Coverage coverage;
            // Half the rounds plus one: 12 gives 7 rounds of nine starts, 63 games for each
            // combination, and 2 gives 2 rounds.
            for (int g = 0; g < GAMES_PER_START / 2 + 1; g++) {
                for (const char* fen : StandardStarts) playRandomGame(*search.thread, fen, 0, random, coverage);
                for (const char* fen : Chess960Starts) playRandomGame(*search.thread, fen, 1, random, coverage);
                if (HasFatalFailure()) {
                    NET = *saved;
                    return;
                }
            }
            EXPECT_GT(coverage.kingCrossings, 50) << kingBuckets << " buckets";
            EXPECT_GT(coverage.castles, 0);
        }
    }
    NET = *saved;
}

struct NetSearchTest : testing::Test {
    static void SetUpTestSuite() {
        ASSERT_EQ(initNetwork(), NET_OK);
        ASSERT_TRUE(initTT(16));
    }
    // Runs after failed assertions too, so a test stopped while on the scalar kernels does not
    // leave them to the next one.
    void TearDown() override {
        NET_KERNELS = netKernelsOf(fastestNetPath());
        beginSearchSignals(0);
    }
    // The nodes of a silent fixed-depth search of `fen` by a fresh pool of `threads`, with the
    // network or the hand-written evaluation.
    static uint64_t searchNodes(const char* fen, int depth, int threads, bool useNet) {
        EngineSettings settings{};
        settings.useNNUE = useNet;
        SearchThread* pool = createThreadPool(threads);
        EXPECT_NE(pool, nullptr);
        // EXPECT_NE does not leave the function, so a null pool has to be caught before it is
        // used.
        if (!pool) return 0;
        SearchLimits limits = silentDepthLimits(depth);
        Board board;
        EXPECT_TRUE(boardFromFEN(board, fen, 0));
        // Without an empty table the node count would depend on what earlier searches stored, and
        // the comparisons between runs would mean nothing.
        clearTT();
        beginSearchSignals(0);
        Move best = MOVE_NONE, ponder = MOVE_NONE;
        getBestMove(pool, board, limits, settings, &best, &ponder);
        uint64_t nodes = 0;
        for (int i = 0; i < threads; i++) nodes += pool[i].nodes.load();
        freeThreadPool(pool);
        return nodes;
    }
};

const char* const MIDDLEGAME = "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";

TEST_F(NetSearchTest, ASearchComputesOnlyItsRootsInFull) {
    for (int threads : {1, 3}) {
        // The counter is global and keeps running, so only its growth counts: 1 for one thread, 3
        // for three, however many nodes were searched.
        uint64_t before = NET_REFRESH_COUNT.load();
        uint64_t nodes = searchNodes(MIDDLEGAME, 9, threads, true);
        EXPECT_GT(nodes, 10000u);
        EXPECT_EQ(NET_REFRESH_COUNT.load() - before, static_cast<uint64_t>(threads)) << threads << " threads";
    }
    uint64_t before = NET_REFRESH_COUNT.load();
    searchNodes(MIDDLEGAME, 6, 1, false);
    EXPECT_EQ(NET_REFRESH_COUNT.load(), before) << "the hand-written evaluation needs no accumulator";
}

TEST_F(NetSearchTest, EveryPathSearchesTheSameTree) {
    const char* const fens[] = {MIDDLEGAME, "8/2P5/8/8/8/8/1k3p2/4K3 w - - 0 1",
                                "r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 1"};
    for (const char* fen : fens) {
        // The scalar kernels set the reference. One thread is used throughout, because threads
        // sharing a table would make node counts vary from run to run.
        NET_KERNELS = SCALAR_NET_KERNELS;
        uint64_t expected = searchNodes(fen, 8, 1, true);
        for (int path = NET_PATH_SSE2; path < NET_PATH_COUNT; path++) {
            if (!netPathAvailable(static_cast<NetPath>(path))) continue;
            NET_KERNELS = netKernelsOf(static_cast<NetPath>(path));
            EXPECT_EQ(searchNodes(fen, 8, 1, true), expected) << netPathName(static_cast<NetPath>(path)) << " " << fen;
        }
    }
    NET_KERNELS = netKernelsOf(fastestNetPath());
    uint64_t withNet = searchNodes(MIDDLEGAME, 8, 1, true);
    EXPECT_NE(searchNodes(MIDDLEGAME, 8, 1, false), withNet) << "the switch changes nothing";
}

TEST_F(NetSearchTest, TheNetsScoreStaysBelowTheMateScores) {
    // Once the biases are changed only EXPECT checks follow, since a fatal one would return before
    // NET is restored.
    const auto saved = std::make_unique<NetWeights>(NET);
    TestSearch search(true);
    ASSERT_TRUE(search.setPosition(MIDDLEGAME));
    SearchThread* t = search.thread.get();
    startNetLine(*t);
    for (int32_t bias : {2000000000, -2000000000}) {
        // All output heads get the bias, so it does not matter which of them the position uses.
        // Two thousand million still fits in 32 signed bits.
        for (int32_t& head : NET.outputBias) head = bias;
        int raw = evaluateAccumulator(lineAccumulator(*t, 0), t->board);
        // Shows that the unbounded score really passes the mate limit; otherwise the next check
        // would prove little about the bounding.
        EXPECT_GT(std::abs(raw), MATE_LIMIT) << bias;
        EXPECT_EQ(staticEvaluation(t, 0), bias > 0 ? STATIC_EVAL_LIMIT : -STATIC_EVAL_LIMIT) << bias;
        EXPECT_EQ(nodeStaticEval(t, 0, VALUE_NONE).eval, staticEvaluation(t, 0)) << bias;
    }
    NET = *saved;
}

}  // namespace
