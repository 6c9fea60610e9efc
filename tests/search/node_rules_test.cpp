// The node steps at the edges: a mate that completes the fifty moves, in the alpha-beta and the
// quiescence search, static evaluations kept inside the ordinary scores, and a move made for the
// search that turns out illegal.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "eval/evaluate.h"
#include "search/node_steps.h"
#include "search/tt.h"
#include "search_test_support.h"

namespace {

struct RuleCase {
    const char* fen;
    int height;
    int value;  // VALUE_NONE: play goes on
};

TEST(NodeRules, MateBeatsTheFiftyMoveRule) {
    const int mated = -MATE + 3;
    const RuleCase cases[] = {
        {"R6k/8/6K1/8/8/8/8/8 b - - 100 1", 3, mated},    // mated by the hundredth half-move
        {"R6k/8/6K1/8/8/8/8/8 b - - 250 1", 3, mated},
        {"R6k/8/6K1/8/8/8/8/8 b - - 99 1", 3, VALUE_NONE},  // the search finds the mate itself
        {"R6k/8/5K2/8/8/8/8/8 b - - 100 1", 3, 0},          // in check but with a way out: drawn
        {"7k/8/6K1/8/8/8/8/1Q6 b - - 100 1", 3, 0},         // not in check: drawn
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 100 1", 3, 0},         // stalemate: drawn
    };
    for (const RuleCase& c : cases) {
        Board board;
        ASSERT_TRUE(boardFromFEN(board, c.fen, 0)) << c.fen;
        EXPECT_EQ(gameRuleValue(board, c.height), c.value) << c.fen;
        // Looking for a way out leaves the position as it was.
        char fen[128];
        boardToFEN(board, fen);
        EXPECT_STREQ(fen, c.fen);
        EXPECT_EQ(board.historyLength, 0) << c.fen;
    }
}

// The quiescence search reaches a mated position by a capture or a promotion; past the fifty
// moves it is still lost, not drawn.
TEST(NodeRules, QuiescenceScoresTheMateAtTheFiftyMoves) {
    struct Case {
        const char* fen;
        int value;
    } const cases[] = {
        {"R6k/8/6K1/8/8/8/8/8 b - - 100 1", -MATE + 1},
        {"R6k/8/6K1/8/8/8/8/1r6 b - - 100 1", 0},  // the rook can block: drawn
    };
    for (const auto& c : cases) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(c.fen)) << c.fen;
        ASSERT_EQ(setjmp(s.thread->abortJump), 0);
        PVLine pv;
        EXPECT_EQ(qsearch(s.thread.get(), &pv, -MATE, MATE, 1), c.value) << c.fen;
    }
}

// Material far past a game's lifts the evaluator's score past the mate scores; the search takes
// it bounded, whichever way it reaches the node.
TEST(NodeRules, StaticEvaluationStaysBelowTheMateScores) {
    const char* const fens[] = {
        "6k1/8/5Q1Q/1Q5Q/4Q2Q/Q1Q1Q3/8/1K6 w - - 0 1",
        "1k6/8/q1q1q3/4q2q/1q5q/5q1q/8/6K1 b - - 0 1",
    };
    for (const char* fen : fens) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(fen)) << fen;
        SearchThread* t = s.thread.get();
        ASSERT_GT(std::abs(evaluateBoard(t->board, t->pawnKingTable)), MATE_LIMIT) << fen;
        EXPECT_EQ(staticEvaluation(t, 0), STATIC_EVAL_LIMIT) << fen;

        t->moveStack[0] = MOVE_NONE;
        EXPECT_EQ(nodeStaticEval(t, 1, VALUE_NONE).eval, STATIC_EVAL_LIMIT) << fen;
        // After a null move the evaluation is derived from the parent's, and bounded again.
        t->moveStack[1] = MOVE_NULL;
        t->evalStack[1] = -STATIC_EVAL_LIMIT;
        EXPECT_EQ(nodeStaticEval(t, 2, VALUE_NONE).eval, STATIC_EVAL_LIMIT) << fen;

        // The bounded evaluation fits the table's 16-bit field unchanged.
        storeTTEntry(t->board.key, MOVE_NONE, 0, staticEvaluation(t, 0), 1, BOUND_LOWER);
        TTProbe entry;
        ASSERT_TRUE(probeTTEntry(t->board.key, entry)) << fen;
        EXPECT_EQ(entry.eval, STATIC_EVAL_LIMIT) << fen;

        ASSERT_EQ(setjmp(t->abortJump), 0);
        PVLine pv;
        int value = qsearch(t, &pv, -MATE, MATE, 1);
        EXPECT_LE(std::abs(value), STATIC_EVAL_LIMIT) << fen;
    }
    EXPECT_LT(STATIC_EVAL_LIMIT + MAX_PLY, MATE_LIMIT);
}

TEST(SearchMake, IllegalMoveIsTakenBackAndRecorded) {
    TestSearch s;
    SearchThread& thread = *s.thread;
    // The e2 knight is pinned against its king by the rook on e8.
    ASSERT_TRUE(s.setPosition("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1"));
    Board b = thread.board;
    const Board before = b;
    auto sameBoard = [](const Board& x, const Board& y) {
        return std::memcmp(&x, &y, offsetof(Board, keyHistory)) == 0 &&
               std::memcmp(x.keyHistory, y.keyHistory, sizeof(uint64_t) * x.historyLength) == 0;
    };
    constexpr int E1 = 4, D1 = 3;
    Move pinned = makeMove(12, 29);  // e2f4
    EXPECT_EQ(apply(thread, b, pinned, 3), 0);
    EXPECT_EQ(std::memcmp(&b, &before, offsetof(Board, keyHistory)), 0);
    EXPECT_EQ(b.historyLength, before.historyLength);
    EXPECT_EQ(thread.moveStack[3], pinned);
    EXPECT_EQ(thread.pieceStack[3], KNIGHT);

    Move king = makeMove(E1, D1);
    ASSERT_EQ(apply(thread, b, king, 4), 1);
    EXPECT_EQ(thread.pieceStack[4], KING);
    unapply(thread, b, king, 4);
    EXPECT_TRUE(sameBoard(b, before));

    thread.pieceStack[5] = -7;
    ASSERT_EQ(apply(thread, b, MOVE_NULL, 5), 1);
    EXPECT_EQ(thread.moveStack[5], MOVE_NULL);
    EXPECT_EQ(thread.pieceStack[5], -7);
    unapply(thread, b, MOVE_NULL, 5);
    EXPECT_TRUE(sameBoard(b, before));
}

}  // namespace
