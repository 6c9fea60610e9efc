/*
 * Hands out the moves of one position one at a time, as a state machine that resumes at s.stage on
 * each call. Noisy and quiet moves share one array: noisy ones fill the front up to split, quiet
 * ones follow, and losing captures wait in the front part until the quiet stages are over. Nothing
 * is sorted; each pick scans for the highest value, so a node that ends early pays only for the
 * moves it used. One of the init functions must run first, and the board must show the same
 * position at every call.
 */
#include "search/move_selector.h"

#include "moves/movegen.h"
#include "moves/see.h"
#include "search/history.h"

const int MVVLVAValues[8] = {100, 450, 475, 700, 1300, 0, 0, 0};

namespace {

constexpr int QUEEN_PROMOTION_BITS = 0xF000;
// The value of a noisy move that failed its exchange test: below every ordering value.
constexpr int FAILED_EXCHANGE = -1000000;

// The victim's worth decides and the mover's type, a small number, breaks ties: a victim worth 700
// gives 699 for a mover of type 1 and 696 for type 4. En passant needs its own value because its
// target square is empty.
int noisyMoveValue(const MoveSelector& selector, const Board& board, Move move) {
    int value = kindOf(move) == MOVE_ENPASSANT ? 100
                                               : MVVLVAValues[pieceType(board.pieceAt[toSquare(move)])] -
                                                     pieceType(board.pieceAt[fromSquare(move)]);
    // All four bits must be set, so the test is for equality, not for a nonzero result.
    if ((move & QUEEN_PROMOTION_BITS) == QUEEN_PROMOTION_BITS) value += 1300;
    // Under the net's rules the capture history adds to the victim's worth, at most 16384 over
    // CaptureOrderHistoryDivisor.
    const SearchThread& thread = *selector.thread;
    if (thread.netRules)
        value += captureHistoryEntry(thread, board, move) / thread.values->value[CAPTURE_ORDER_HISTORY_DIVISOR];
    return value;
}

// Reads the tables at the selector's height, so the threat map and stacks of that height must be
// in place, and board must match thread.board.
int quietMoveValue(const MoveSelector& selector, const Board& board, Move move) {
    HistoryReadings r =
        readHistories(*selector.thread, selector.height, move, pieceType(board.pieceAt[fromSquare(move)]));
    return historySum(r);
}

// Index of the highest value in values[first .. first+count-1]; the first one wins ties.
int bestIndex(const int* values, int first, int count) {
    int best = first;
    for (int i = first + 1; i < first + count; i++)
        if (values[i] > values[best]) best = i;
    return best;
}

// Takes moves[index] out by moving the last remaining move of its group into its slot.
Move takeMove(MoveSelector& s, int index, int last) {
    // The caller lowers its count first, so `last` is the final slot of the group before the
    // removal. The order of the remaining moves changes, which does no harm since picks go by
    // value.
    Move move = s.moves[index];
    s.moves[index] = s.moves[last];
    s.values[index] = s.values[last];
    return move;
}

// These moves have stages of their own, so the quiet and losing noisy stages pass over them.
bool isSpecialMove(const MoveSelector& s, Move move) {
    return move == s.tableMove || move == s.killer1 || move == s.killer2 || move == s.counterMove;
}

// Hands out the best winning noisy move, or MOVE_NONE once the rest are all losing.
Move nextGoodNoisyMove(MoveSelector& s, const Board& board) {
    while (s.noisyLeft > 0) {
        int best = bestIndex(s.values, 0, s.noisyLeft);
        // The highest value being the failure mark means every move left has failed, so the stage
        // is over.
        if (s.values[best] == FAILED_EXCHANGE) break;
        // The exchange test runs only on the move about to be handed out. A move that fails stays
        // in the array with the mark, so it is tested once and is still there for the losing
        // stage.
        if (!staticExchangeEvaluation(board, s.moves[best], s.threshold)) {
            s.values[best] = FAILED_EXCHANGE;
            continue;
        }
        Move move = takeMove(s, best, --s.noisyLeft);
        if (move == s.tableMove) continue;
        // A killer or counter move can be a capture in this position; clearing it here keeps its
        // later stage from handing it out again.
        if (move == s.killer1) s.killer1 = MOVE_NONE;
        if (move == s.killer2) s.killer2 = MOVE_NONE;
        if (move == s.counterMove) s.counterMove = MOVE_NONE;
        return move;
    }
    return MOVE_NONE;
}

}  // namespace

void initMoveSelector(MoveSelector& selector, SearchThread* thread, Move tableMove, int height) {
    selector.stage = STAGE_TABLE;
    selector.tableMove = tableMove;
    selector.killer1 = thread->killers[height][0];
    selector.killer2 = thread->killers[height][1];
    // After a null or missing move there is no previous move to index the counter-move table with.
    selector.counterMove =
        previousMoveCounts(thread->moveStack[height - 1]) ? counterMoveSlot(*thread, height) : MOVE_NONE;
    selector.height = height;
    selector.type = PICKER_NORMAL;
    selector.threshold = 0;
    selector.thread = thread;
}

void initNoisyMoveSelector(MoveSelector& selector, SearchThread* thread, int threshold) {
    selector.stage = STAGE_GENERATE_NOISY;
    // With no special moves set, the noisy stage filters nothing out.
    selector.tableMove = selector.killer1 = selector.killer2 = selector.counterMove = MOVE_NONE;
    selector.height = 0;
    selector.type = PICKER_NOISY;
    selector.threshold = threshold;
    selector.thread = thread;
}

Move selectNextMove(MoveSelector& s, const Board& board, int skipQuiets) {
    for (;;) {
        switch (s.stage) {
            case STAGE_TABLE:
                // The stage moves on before the return, so the next call does not offer the table
                // move again.
                s.stage = STAGE_GENERATE_NOISY;
                if (moveIsPseudoLegal(board, s.tableMove)) return s.tableMove;
                break;

            case STAGE_GENERATE_NOISY: {
                int count = 0;
                genAllNoisyMoves(board, s.moves, count);
                for (int i = 0; i < count; i++) s.values[i] = noisyMoveValue(s, board, s.moves[i]);
                // From here split stays fixed as the border between the groups, while noisyLeft
                // shrinks as moves are taken.
                s.noisyLeft = s.split = count;
                s.stage = STAGE_GOOD_NOISY;
                break;
            }

            case STAGE_GOOD_NOISY: {
                Move move = nextGoodNoisyMove(s, board);
                if (move != MOVE_NONE) return move;
                // A noisy selector has no quiet stages, whatever the caller passes.
                s.stage = skipQuiets || s.type == PICKER_NOISY ? STAGE_BAD_NOISY : STAGE_KILLER_1;
                break;
            }

            case STAGE_KILLER_1:
                s.stage = STAGE_KILLER_2;
                // The caller may set skipQuiets between two calls, so each stage from here to the
                // quiet moves checks it again.
                if (skipQuiets) {
                    s.stage = STAGE_BAD_NOISY;
                    break;
                }
                if (s.killer1 != s.tableMove && moveIsPseudoLegal(board, s.killer1)) return s.killer1;
                break;

            case STAGE_KILLER_2:
                s.stage = STAGE_COUNTER_MOVE;
                if (skipQuiets) {
                    s.stage = STAGE_BAD_NOISY;
                    break;
                }
                if (s.killer2 != s.tableMove && moveIsPseudoLegal(board, s.killer2)) return s.killer2;
                break;

            case STAGE_COUNTER_MOVE:
                s.stage = STAGE_GENERATE_QUIET;
                if (skipQuiets) {
                    s.stage = STAGE_BAD_NOISY;
                    break;
                }
                // The killers were offered just before, so a counter move equal to one of them
                // would come out twice.
                if (s.counterMove != s.tableMove && s.counterMove != s.killer1 && s.counterMove != s.killer2 &&
                    moveIsPseudoLegal(board, s.counterMove))
                    return s.counterMove;
                break;

            case STAGE_GENERATE_QUIET: {
                if (skipQuiets) {
                    s.stage = STAGE_BAD_NOISY;
                    break;
                }
                // Counting starts at split so that quiet moves land behind the noisy part, where
                // losing captures still wait. With 3 noisy and 30 quiet moves they fill slots 3 to
                // 32.
                int count = s.split;
                genAllQuietMoves(board, s.moves, count);
                for (int i = s.split; i < count; i++) s.values[i] = quietMoveValue(s, board, s.moves[i]);
                s.quietLeft = count - s.split;
                s.stage = STAGE_QUIET;
                break;
            }

            case STAGE_QUIET: {
                if (skipQuiets || s.quietLeft == 0) {
                    s.stage = STAGE_BAD_NOISY;
                    break;
                }
                int best = bestIndex(s.values, s.split, s.quietLeft);
                // The count drops before it is used: with split 3 and 30 left, the last slot is 3
                // + 29 = 32.
                Move move = takeMove(s, best, s.split + --s.quietLeft);
                if (!isSpecialMove(s, move)) return move;
                break;
            }

            case STAGE_BAD_NOISY: {
                // A noisy selector stops here, leaving out the moves that missed its threshold.
                if (s.noisyLeft == 0 || s.type == PICKER_NOISY) {
                    s.stage = STAGE_DONE;
                    return MOVE_NONE;
                }
                // The moves left all carry the same failure mark, so a scan for the best would
                // gain nothing and slot 0 is taken.
                Move move = takeMove(s, 0, --s.noisyLeft);
                if (!isSpecialMove(s, move)) return move;
                break;
            }

            // Calls after the end keep returning MOVE_NONE.
            default:
                return MOVE_NONE;
        }
    }
}
