// The staged move selector, which moves count as quiet, and the history updates after a cut-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "moves/movegen.h"
#include "moves/see.h"
#include "search/history.h"
#include "search/move_selector.h"
#include "search_test_support.h"

namespace {

// Drains move selectors and compares what comes out, and in which stage, with the move generators,
// the exchange evaluation and hand-worked orders. A test sets up a position in a TestSearch,
// writes killers, counter moves or history entries into its thread, and then initialises a
// selector, which takes its special moves from that thread. The history tests go the other way:
// they call the update functions with a list of tried moves and read the tables afterwards.
// Squares are numbered from a1 as 0 along each rank, so d4 is 3 + 3 * 8 = 27.
struct Handed {
    Move move;
    int stage;  // the selector's stage after handing it out
};

// Calls the selector until it answers MOVE_NONE and notes its stage after each move. The extra
// call at the end makes sure that an exhausted selector stays exhausted instead of starting again.
std::vector<Handed> drain(MoveSelector& selector, const Board& board, int skipQuiets) {
    std::vector<Handed> handed;
    for (Move move; (move = selectNextMove(selector, board, skipQuiets)) != MOVE_NONE;)
        handed.push_back({move, selector.stage});
    EXPECT_EQ(selectNextMove(selector, board, skipQuiets), MOVE_NONE);
    return handed;
}

// Keeps the generator's own order, on which the test of ties between quiet moves relies.
std::vector<Move> generated(const Board& board, bool noisy) {
    Move moves[MAX_MOVES];
    int count = 0;
    if (noisy) genAllNoisyMoves(board, moves, count);
    else genAllQuietMoves(board, moves, count);
    return std::vector<Move>(moves, moves + count);
}

// Looks the text up among the pseudo-legal moves, captures and promotions first, then quiet moves.
// A text that matches nothing fails the test but does not stop it, and the caller goes on with
// MOVE_NONE.
Move parse(const Board& board, const char* text) {
    for (bool noisy : {true, false})
        for (Move move : generated(board, noisy)) {
            // Six characters hold the longest move text, a promotion such as b7b8n, and its
            // terminator.
            char buffer[6];
            moveToString(move, buffer, 0);
            if (std::string(buffer) == text) return move;
        }
    ADD_FAILURE() << "no move " << text;
    return MOVE_NONE;
}

std::string text(Move move) {
    char buffer[6];
    moveToString(move, buffer, 0);
    return buffer;
}

// Every rule of the order that holds whatever the position: each pseudo-legal move once, stages
// in order, the special moves where they belong, winning and losing captures split by exchange.
void checkOrder(const MoveSelector& start, const Board& board, const std::vector<Handed>& handed, bool allQuiets) {
    // The expected set comes straight from the generators, so the selector is measured against
    // pseudo-legal moves and not against legal ones.
    std::vector<Move> expected = generated(board, true);
    if (allQuiets) {
        std::vector<Move> quiets = generated(board, false);
        expected.insert(expected.end(), quiets.begin(), quiets.end());
    }
    std::vector<Move> got;
    for (const Handed& h : handed) got.push_back(h.move);
    // The sorting is done on a copy because the stage checks below need the original order. In the
    // sorted copy a repeated move stands next to itself, where adjacent_find sees it.
    std::vector<Move> sortedGot = got;
    std::sort(sortedGot.begin(), sortedGot.end());
    EXPECT_TRUE(std::adjacent_find(sortedGot.begin(), sortedGot.end()) == sortedGot.end()) << "a move came twice";
    std::sort(expected.begin(), expected.end());
    // With quiet moves skipped, a quiet table move can still be handed out, so the result need not
    // equal the noisy moves alone and the sets are not compared.
    if (allQuiets) {
        EXPECT_EQ(sortedGot, expected);
    }

    for (size_t i = 0; i < handed.size(); i++) {
        const Handed& h = handed[i];
        SCOPED_TRACE(text(h.move));
        if (i > 0) {
            // This comparison relies on the stage constants rising in the order in which the
            // stages run.
            EXPECT_GE(h.stage, handed[i - 1].stage);
        }
        switch (h.stage) {
            // The stage is read after the call, when the selector has already stepped on from a
            // single special move. The table move therefore shows the stage that follows it, and
            // so do both killers and the counter move: killer1 appears under STAGE_KILLER_2,
            // killer2 under STAGE_COUNTER_MOVE. Captures and quiet moves come from lists, and the
            // stage stays the same while a list is handed out.
            case STAGE_GENERATE_NOISY: EXPECT_EQ(h.move, start.tableMove); break;
            case STAGE_GOOD_NOISY:
                EXPECT_FALSE(moveIsQuiet(board, h.move));
                // The threshold is 0, so an even exchange belongs to the good captures too.
                EXPECT_TRUE(staticExchangeEvaluation(board, h.move, 0));
                break;
            case STAGE_KILLER_2: EXPECT_EQ(h.move, start.killer1); break;
            case STAGE_COUNTER_MOVE: EXPECT_EQ(h.move, start.killer2); break;
            case STAGE_GENERATE_QUIET: EXPECT_EQ(h.move, start.counterMove); break;
            case STAGE_QUIET: EXPECT_TRUE(moveIsQuiet(board, h.move)); break;
            case STAGE_BAD_NOISY:
                EXPECT_FALSE(moveIsQuiet(board, h.move));
                EXPECT_FALSE(staticExchangeEvaluation(board, h.move, 0));
                break;
            default: ADD_FAILURE() << "stage " << h.stage;
        }
    }
}

// Black to move has two captures here, e5d4 and c6d4; the pawn's wins material and the knight's
// loses it.
const char* const OpenGame = "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3";
// Black to move has three captures: the pawn takes the queen on b3, and the knight takes the rook
// on f2 or the pawn on g3.
const char* const ThreeCaptures = "4k3/8/8/8/2p1n3/1Q4P1/5R2/4K3 b - - 0 1";

}  // namespace

TEST(QuietMoves, OnlyMovesThatNeitherCaptureNorPromoteAreQuiet) {
    struct Case {
        const char* fen;
        int chess960;
        const char* move;
        bool quiet;
    };
    // The square a move lands on does not settle the answer: en passant lands on an empty square
    // and is still a capture, and a promotion is noisy even when it takes nothing.
    const Case cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 0, "e4e5", true},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 0, "e4d5", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, "e5d6", false},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 0, "a7a8q", false},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 0, "a7a8n", false},
        {"r3k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 0, "e1g1", true},
        {"r3k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 0, "a1a8", false},
        // A Chess960 castle lands on the own rook's square and is still quiet.
        {"r3k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 1, "e1h1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board board;
        ASSERT_TRUE(boardFromFEN(board, c.fen, c.chess960));
        Move move = legalMoveFromText(board, c.move);
        ASSERT_NE(move, MOVE_NONE);
        EXPECT_EQ(moveIsQuiet(board, move), c.quiet);
    }
}

TEST(MoveSelector, HandsOutEveryMoveOnceInStageOrder) {
    struct Case {
        const char* fen;
        const char* tableMove;
        const char* killer1;
        const char* killer2;
    } cases[] = {
        {OpenGame, "e5d4", "g8f6", "f8c5"},                        // table move is a winning capture
        {OpenGame, "c6d4", "e5d4", "a7a6"},                        // capture as killer
        {OpenGame, "g8f6", "g8f6", "d7d6"},                        // killer equal to the table move
        {"4k3/1P6/8/3pP3/8/8/8/R3K2R w KQ d6 0 1", "e1g1", "b7b8n", "e5d6"},  // castle, promotions, en passant
        {"r3k2r/8/8/8/2q5/8/3P4/R2QK2R w KQkq - 0 1", "d2d3", "d1b3", "a1a8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestSearch s;
        ASSERT_TRUE(s.setPosition(c.fen));
        Board& board = s.thread->board;
        // The killers are stored by height, so they go into slot 3 to match the height given to
        // initMoveSelector below.
        s.thread->killers[3][0] = parse(board, c.killer1);
        s.thread->killers[3][1] = parse(board, c.killer2);
        MoveSelector selector;
        initMoveSelector(selector, s.thread.get(), parse(board, c.tableMove), 3);
        // The copy is taken before the first move is drawn and keeps the table move, killers and
        // counter move as they were initialised, whatever draining does to the selector.
        MoveSelector start = selector;
        std::vector<Handed> handed = drain(selector, board, 0);
        ASSERT_FALSE(handed.empty());
        // This holds for quiet table moves and for captures alike: in the third case g8f6 comes
        // first as the table move and must not come again as the killer.
        EXPECT_EQ(handed[0].move, start.tableMove);
        checkOrder(start, board, handed, true);
    }
}

TEST(MoveSelector, WinningCapturesByVictimThenAttacker) {
    TestSearch s;
    // Black can take the queen and the rook safely; the pawn on g3 is defended by the queen.
    ASSERT_TRUE(s.setPosition(ThreeCaptures));
    Board& board = s.thread->board;
    MoveSelector selector;
    initMoveSelector(selector, s.thread.get(), MOVE_NONE, 0);
    std::vector<Handed> handed = drain(selector, board, 1);
    std::vector<std::string> order;
    for (const Handed& h : handed) order.push_back(text(h.move));
    // Taking the queen comes before taking the rook. The capture on g3 is last because its
    // exchange loses a knight for a pawn, which puts it in the later stage.
    EXPECT_EQ(order, (std::vector<std::string>{"c4b3", "e4f2", "e4g3"}));
}

TEST(MoveSelector, NetRulesAddTheCaptureHistoryToTheVictim) {
    // Each case gives one capture history entry and the order it leads to, under the net's rules;
    // a winning capture whose history sinks its value below zero is still handed out as winning.
    struct Case {
        // The square 13 is f2 and 22 is g3, so the entries belong to the knight's two captures. A
        // value of 16000 lifts the rook above the queen, but the same value on g3 changes nothing,
        // because the exchange and not the history decides which captures are losing.
        int mover, to, captured;
        int16_t value;
        std::vector<std::string> order;
    } cases[] = {
        {KNIGHT, 13, ROOK, 0, {"c4b3", "e4f2", "e4g3"}},
        {KNIGHT, 13, ROOK, 16000, {"e4f2", "c4b3", "e4g3"}},
        {KNIGHT, 13, ROOK, -16000, {"c4b3", "e4f2", "e4g3"}},
        {KNIGHT, 22, PAWN, 16000, {"c4b3", "e4f2", "e4g3"}},  // still a losing capture
    };
    for (const Case& c : cases) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(ThreeCaptures));
        s.thread->netRules = true;
        // The entry must be in place before the selector runs, since the captures are ordered by
        // it.
        s.thread->captureHistory[c.mover][c.to][c.captured] = c.value;
        MoveSelector selector;
        initMoveSelector(selector, s.thread.get(), MOVE_NONE, 0);
        std::vector<Handed> handed = drain(selector, s.thread->board, 1);
        std::vector<std::string> order;
        for (const Handed& h : handed) order.push_back(text(h.move));
        EXPECT_EQ(order, c.order) << c.value;
        ASSERT_EQ(handed.size(), 3u);
        EXPECT_EQ(handed[0].stage, STAGE_GOOD_NOISY) << c.value;
        EXPECT_EQ(handed[1].stage, STAGE_GOOD_NOISY) << c.value;
        EXPECT_EQ(handed[2].stage, STAGE_BAD_NOISY) << c.value;
    }
}

TEST(MoveSelector, SkipQuietsLeavesTableMoveAndCapturesOnly) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition(OpenGame));
    Board& board = s.thread->board;
    // The killer is a quiet move, so its absence from the order below shows that skipping quiet
    // moves drops the killer stages as well.
    s.thread->killers[0][0] = parse(board, "g8f6");
    MoveSelector selector;
    initMoveSelector(selector, s.thread.get(), parse(board, "a7a6"), 0);
    MoveSelector start = selector;
    std::vector<Handed> handed = drain(selector, board, 1);
    std::vector<std::string> order;
    for (const Handed& h : handed) order.push_back(text(h.move));
    // The quiet table move still comes first; the losing knight capture comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"a7a6", "e5d4", "c6d4"}));
    checkOrder(start, board, handed, false);
}

TEST(MoveSelector, SkipQuietsSetHalfwayStopsTheQuietStages) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition(ThreeCaptures));
    Board& board = s.thread->board;
    s.thread->killers[0][0] = parse(board, "e8d7");
    s.thread->killers[0][1] = parse(board, "e8f7");
    MoveSelector selector;
    initMoveSelector(selector, s.thread.get(), MOVE_NONE, 0);
    EXPECT_EQ(text(selectNextMove(selector, board, 0)), "c4b3");
    EXPECT_EQ(text(selectNextMove(selector, board, 0)), "e4f2");
    // The winning captures are used up, so the first killer follows while quiet moves are still
    // wanted.
    EXPECT_EQ(text(selectNextMove(selector, board, 0)), "e8d7");
    // From here on quiet moves are skipped: the second killer, e8f7, and the whole quiet list are
    // passed over, and the losing capture comes next.
    EXPECT_EQ(text(selectNextMove(selector, board, 1)), "e4g3");
    EXPECT_EQ(selectNextMove(selector, board, 1), MOVE_NONE);
}

TEST(MoveSelector, NoisySelectorKeepsToItsThreshold) {
    struct Case {
        int threshold;
        std::vector<std::string> moves;
    } cases[] = {
        {-10000, {"c4b3", "e4f2", "e4g3"}},
        {0, {"c4b3", "e4f2"}},  // never the losing capture
        {226, {"c4b3"}},        // the rook costs the knight: 225
        {1301, {}},
    };
    for (const Case& c : cases) {
        // This selector has no quiet stages, so the flag must make no difference to its moves.
        for (int skipQuiets : {0, 1}) {
            TestSearch s;
            ASSERT_TRUE(s.setPosition(ThreeCaptures));
            MoveSelector selector;
            // The threshold applies to the exchange result: 226 is one more than the 225 that
            // taking the rook brings, so just the queen capture remains.
            initNoisyMoveSelector(selector, s.thread.get(), c.threshold);
            std::vector<std::string> order;
            for (const Handed& h : drain(selector, s.thread->board, skipQuiets)) order.push_back(text(h.move));
            EXPECT_EQ(order, c.moves) << c.threshold << " " << skipQuiets;
        }
    }
}

TEST(MoveSelector, QuietMovesByHistoryAndTiesByArrayOrder) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition(OpenGame));
    Board& board = s.thread->board;
    std::vector<Move> quiets = generated(board, false);
    // Three moves are needed for the choice of the favourite below: its index, half the size, is
    // then neither the first nor the last.
    ASSERT_GE(quiets.size(), 3u);

    // All histories zero: the first generated, then the last one moved into its slot.
    MoveSelector selector;
    initMoveSelector(selector, s.thread.get(), MOVE_NONE, 0);
    std::vector<Move> got;
    for (const Handed& h : drain(selector, board, 0))
        if (h.stage == STAGE_QUIET) got.push_back(h.move);
    // There is no table move, killer or counter move here, so the whole quiet list has to come out
    // in the quiet stage.
    ASSERT_EQ(got.size(), quiets.size());
    EXPECT_EQ(got[0], quiets[0]);
    // A move handed out is replaced by the last one of the list. From A B C D, A goes first and D
    // takes its place at the front, so D wins the next tie.
    EXPECT_EQ(got[1], quiets.back());

    Move favourite = quiets[quiets.size() / 2];
    // The two zero indices say whether the from and to squares are attacked; without the net's
    // rules both stay 0.
    s.thread->history[BLACK][0][0][fromSquare(favourite)][toSquare(favourite)] = 500;
    // The first drain used the selector up, so it is initialised again before the new history
    // value can show.
    initMoveSelector(selector, s.thread.get(), MOVE_NONE, 0);
    got.clear();
    for (const Handed& h : drain(selector, board, 0))
        if (h.stage == STAGE_QUIET) got.push_back(h.move);
    EXPECT_EQ(got[0], favourite);
}

TEST(MoveSelector, CounterMoveAnswersThePreviousMove) {
    TestSearch s;
    ASSERT_TRUE(s.setPosition(OpenGame));
    SearchThread& thread = *s.thread;
    Board& board = thread.board;
    // White's d2d4 was made at height 0; the counter move is looked up at height 1.
    thread.moveStack[0] = makeMove(11, 27);
    thread.pieceStack[0] = PAWN;
    Move counter = parse(board, "d7d6");
    // The table is indexed by the side that made the previous move, the piece it moved and the
    // square it reached, here a white pawn on d4.
    thread.counterMoves[WHITE][PAWN][27] = counter;
    MoveSelector selector;
    initMoveSelector(selector, &thread, MOVE_NONE, 1);
    EXPECT_EQ(selector.counterMove, counter);
    std::vector<Handed> handed = drain(selector, board, 0);
    auto at = std::find_if(handed.begin(), handed.end(), [&](const Handed& h) { return h.move == counter; });
    ASSERT_NE(at, handed.end());
    EXPECT_EQ(at->stage, STAGE_GENERATE_QUIET);

    // A null move before does not count.
    thread.moveStack[0] = MOVE_NULL;
    // The selector is initialised again because the counter move is looked up at that point and
    // not while moves are drawn.
    initMoveSelector(selector, &thread, MOVE_NONE, 1);
    EXPECT_EQ(selector.counterMove, MOVE_NONE);
}

TEST(Histories, UpdateAfterQuietCutOff) {
    // The bonus is depth squared, at most 400. The best move's entry gains 32 * bonus and every
    // entry moves toward zero by entry * bonus / 512, while other moves lose 32 * bonus. At depth
    // 3 the bonus is 9, so a best move at 16384 gains 288 and gives back 288: it stays there, and
    // 16384 is the limit. Another move at 16384 drops by both amounts to 15808.
    struct Case {
        int depth;
        int16_t before;
        int16_t bestAfter;
        int16_t otherAfter;
    } cases[] = {
        {25, 0, 12800, -12800},      // the bonus is capped at 400
        {3, 0, 288, -288},
        {3, 16384, 16384, 16384 - 288 - 16384 * 9 / 512},
        {20, 16384, 16384, 16384 - 12800 - 16384 * 400 / 512},
        {20, -16384, -16384 + 12800 + 16384 * 400 / 512, -16384},
    };
    for (const Case& c : cases) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(OpenGame));
        SearchThread& thread = *s.thread;
        Board& board = thread.board;
        Move other = parse(board, "a7a6"), best = parse(board, "g8f6");
        thread.history[BLACK][0][0][fromSquare(other)][toSquare(other)] = c.before;
        thread.history[BLACK][0][0][fromSquare(best)][toSquare(best)] = c.before;
        // The previous move is the one stored one height below the node, so a node at height 2
        // answers the move at height 1.
        thread.moveStack[1] = makeMove(11, 27);
        thread.pieceStack[1] = PAWN;
        // The old killer is set so that the update has something to push into the second slot.
        thread.killers[2][0] = other;
        // The best move is in the list too, as the last one tried; it must be rewarded and not
        // punished with the others.
        Move tried[] = {other, best};
        updateHistories(thread, 2, c.depth, best, tried, 2);
        EXPECT_EQ(thread.history[BLACK][0][0][fromSquare(best)][toSquare(best)], c.bestAfter) << c.depth;
        EXPECT_EQ(thread.history[BLACK][0][0][fromSquare(other)][toSquare(other)], c.otherAfter) << c.depth;
        int bonus = std::min(c.depth * c.depth, 400);
        // The entry started at zero, so nothing is taken off and the full 32 * bonus remains.
        EXPECT_EQ(thread.counterMoveHistory[PAWN][27][KNIGHT][toSquare(best)], 32 * bonus);
        EXPECT_EQ(thread.followUpHistory[PAWN][27][KNIGHT][toSquare(best)], 0);  // no move two plies back
        EXPECT_EQ(thread.killers[2][0], best);
        EXPECT_EQ(thread.killers[2][1], other);
        EXPECT_EQ(thread.counterMoves[WHITE][PAWN][27], best);
    }
}

TEST(Histories, ButterflySplitByTheOpponentsAttacksUnderTheNetRules) {
    struct Case {
        const char* fen;
        const char* move;
        // The flags tell whether White attacks the square the move leaves and the square it
        // reaches. They select one of four tables for the same pair of squares.
        int fromAttacked, toAttacked;
    } cases[] = {
        {OpenGame, "g8f6", 0, 0},
        {OpenGame, "d7d5", 0, 1},       // the e4 pawn takes on d5
        {ThreeCaptures, "e4f6", 0, 1},  // the rook's file
        {ThreeCaptures, "c4c3", 1, 1},  // the queen beside both
        {ThreeCaptures, "e8d7", 0, 0},
    };
    for (const Case& c : cases) {
        for (bool net : {false, true}) {
            TestSearch s;
            ASSERT_TRUE(s.setPosition(c.fen));
            SearchThread& thread = *s.thread;
            thread.netRules = net;
            Board& board = thread.board;
            Move move = parse(board, c.move);
            // The attacked squares of this height are recorded before the update, which under the
            // net's rules sorts the move by them.
            recordThreatMap(thread, 0);
            updateHistories(thread, 0, 3, move, &move, 1);
            int from = fromSquare(move), to = toSquare(move);
            // Without the net's rules the expected slot is the one for two unattacked squares,
            // whatever the case says.
            int fa = net ? c.fromAttacked : 0, ta = net ? c.toAttacked : 0;
            EXPECT_EQ(thread.history[board.sideToMove][fa][ta][from][to], 32 * 9) << c.move << " " << net;
            // Reading goes through the same choice of slot as writing; a mismatch between the two
            // would give 0 here instead of 288.
            EXPECT_EQ(readHistories(thread, 0, move, pieceType(board.pieceAt[from])).hist, 32 * 9) << c.move;
        }
    }
}

TEST(Histories, FourPlyHistoryOnlyUnderTheNetRules) {
    for (bool net : {false, true}) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(OpenGame));
        SearchThread& thread = *s.thread;
        thread.netRules = net;
        Board& board = thread.board;
        Move best = parse(board, "g8f6");
        // Black's e7e5 four plies before height 4; no move at the heights in between counts.
        thread.moveStack[0] = makeMove(52, 36);
        // The entry is indexed by this pawn and the square it reached, 36, which is e5: 4 + 4 * 8.
        thread.pieceStack[0] = PAWN;
        recordThreatMap(thread, 4);
        updateHistories(thread, 4, 3, best, &best, 1);
        // Depth 3 gives a bonus of 9 and so an entry of 288; without the net's rules the table
        // must stay untouched.
        int expected = net ? 32 * 9 : 0;
        EXPECT_EQ(thread.fourPlyHistory[PAWN][36][KNIGHT][toSquare(best)], expected) << net;
        HistoryReadings r = readHistories(thread, 4, best, KNIGHT);
        EXPECT_EQ(r.fpHist, expected) << net;
        // The four-ply entry counts in full beside the butterfly entry: the sum is 288 + 288 = 576
        // under the net's rules and 288 without them.
        EXPECT_EQ(historySum(r), 32 * 9 + expected) << net;
    }
}

TEST(Histories, CaptureHistoryRewardsTheBestAndPunishesTheNoisyMovesBefore) {
    struct Case {
        const char* fen;
        std::vector<const char*> tried;  // the best last when it is noisy
        const char* best;
        struct Entry {
            // The slot is indexed by the moving piece, the square it reaches and the piece it
            // takes; the squares used are b3 as 17, d6 as 43 and a8 as 56. All entries start at
            // zero, so at depth 3 a single update leaves 32 * 9 = 288 or its negative.
            int mover, to, captured, value;
        };
        std::vector<Entry> after;
    } cases[] = {
        {ThreeCaptures, {"e4g3", "c4b3"}, "c4b3", {{KNIGHT, 22, PAWN, -288}, {PAWN, 17, QUEEN, 288}}},
        {ThreeCaptures, {"e4g3", "e4f2"}, "e8d7", {{KNIGHT, 22, PAWN, -288}, {KNIGHT, 13, ROOK, -288}}},
        // En passant takes a pawn; a promotion without capture has EMPTY's slot.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"e5d6"}, "e5d6", {{PAWN, 43, PAWN, 288}}},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", {"a7a8q"}, "a7a8q", {{PAWN, 56, 6, 288}}},
    };
    for (const Case& c : cases) {
        TestSearch s;
        ASSERT_TRUE(s.setPosition(c.fen));
        SearchThread& thread = *s.thread;
        thread.netRules = true;
        std::vector<Move> tried;
        for (const char* m : c.tried) tried.push_back(parse(thread.board, m));
        // The best move need not be in the list. When the quiet e8d7 is best, both captures tried
        // before it are punished and no capture is rewarded.
        updateCaptureHistory(thread, 3, parse(thread.board, c.best), tried.data(), static_cast<int>(tried.size()));
        for (const auto& e : c.after)
            EXPECT_EQ(thread.captureHistory[e.mover][e.to][e.captured], e.value) << c.best << " " << e.to;
    }
}
