// The principal-variation alpha-beta search: the node steps before the moves, then the move loop.
#include "search/search.h"

#include <algorithm>

#include "moves/see.h"
#include "platform/clock.h"
#include "search/correction.h"
#include "search/history.h"
#include "search/move_selector.h"
#include "search/node_steps.h"
#include "search/search_output.h"
#include "search/settings.h"
#include "search/tablebase_root.h"
#include "search/tt.h"
#include "tablebases/tablebases.h"

namespace {

// Tuning tables indexed first by whether the static evaluation is improving.
constexpr int CounterMovePruningDepth[2] = {3, 2};
constexpr int FollowUpMovePruningDepth[2] = {3, 2};
// The second index is the depth, 0 to 8. When not improving at depth 3, the sixth quiet move seen
// turns the remaining quiets off.
constexpr int QuietMoveLimit[2][9] = {
    {0, 3, 4, 6, 10, 14, 19, 25, 31},
    {0, 5, 7, 11, 17, 26, 36, 48, 63},
};

constexpr int PRUNING_DEPTH = 8;

// The net's rules allow at most this many double or triple extensions on one line, so that the
// search always ends.
constexpr int LINE_DOUBLE_EXTENSION_LIMIT = 6;
constexpr int CURRMOVE_REPORT_MS = 2500;

// What the steps before the move loop learn about a node and hand on to it.
struct Node {
    int alpha, beta;  // as passed in
    int depth;        // never below 0
    int height;
    bool pvNode, inCheck, root;
    bool cutNode;  // read by the net's rules only, as is ttPv
    bool ttPv;     // in a principal variation now or when the table's entry was written
    int rawEval, eval, improving;  // eval: the corrected one under the net's rules
    bool ttHit;
    Move ttMove;
    int ttValue, ttDepth, ttBound;
};

// Whether a step ended the node, and with which value.
struct NodeResult {
    bool done;
    int value;
};

bool tablebaseMayAnswer(const Board& board, const TablebaseSettings& settings, const Node& node) {
    if (node.root || board.castlingRooks != 0 || board.enPassant != -1 || board.fiftyMoveCount != 0) return false;
    int pieces = popcount(occupiedSquares(board));
    int largest = largestProbedTable(settings);
    return pieces <= largest && (pieces < largest || node.depth >= settings.TB_PROBE_DEPTH);
}

// A won or lost tablebase position that does not end the node leaves its bound in node.ttBound.
NodeResult probeTablebase(SearchThread* thread, Node& node) {
    const Board& board = thread->board;
    const TablebaseSettings& settings = thread->settings->tablebases;
    if (!tablebaseMayAnswer(board, settings, node)) return {false, 0};
    int success = 0;
    int wdl = probeWDLForSearch(board, settings, &success);
    if (!success || wdl == -3) return {false, 0};
    thread->tbhits.store(thread->tbhits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    if (wdl == -2) {
        int value = -tablebaseWinIn(node.height);
        if (node.alpha >= value) {
            storeTTEntry(board.key, MOVE_NONE, value, VALUE_NONE, 127, BOUND_UPPER);
            return {true, value};
        }
        node.ttBound = BOUND_UPPER;
        return {false, 0};
    }
    if (wdl == 2) {
        int value = tablebaseWinIn(node.height);
        if (node.beta <= value) {
            storeTTEntry(board.key, MOVE_NONE, value, VALUE_NONE, 127, BOUND_LOWER);
            return {true, value};
        }
        node.ttBound = BOUND_LOWER;
        return {false, 0};
    }
    storeTTEntry(board.key, MOVE_NONE, 0, VALUE_NONE, 127, BOUND_EXACT);
    return {true, 0};
}

// Passing is a sound test only where having the move is worth something, so the side needs a piece
// besides pawns and king: in pawn endings zugzwang is common. Neither of the last two plies may be
// a null move, and a table bound already below beta predicts failure.
bool nullMoveIsWorthTrying(const SearchThread* thread, const Node& node) {
    const Board& board = thread->board;
    Bitboard pieces = board.byColour[board.sideToMove] & ~(board.byType[PAWN] | board.byType[KING]);
    return node.depth >= 2 && node.eval >= node.beta && thread->moveStack[node.height - 1] != MOVE_NULL &&
           thread->moveStack[node.height - 2] != MOVE_NULL && pieces != 0 &&
           !(node.ttHit && (node.ttBound & BOUND_UPPER) && node.ttValue < node.beta);
}

// True when passing the move still fails high on a reduced search.
bool nullMoveFailsHigh(SearchThread* thread, const Node& node, PVLine* childPV) {
    const int* values = thread->values->value;
    int d = node.depth;
    int reduction = values[NULL_MOVE_BASE_REDUCTION] + d / values[NULL_MOVE_DEPTH_DIVISOR] +
                    std::min(3, (node.eval - node.beta) / values[NULL_MOVE_EVAL_DIVISOR]);
    apply(*thread, thread->board, MOVE_NULL, node.height);
    int value = -search(thread, childPV, -node.beta, -node.beta + 1, d - reduction, node.height + 1, !node.cutNode);
    unapply(*thread, thread->board, MOVE_NULL, node.height);
    return value >= node.beta;
}

// A capture that beats a raised beta on a shallow search ends the node. Kept out of line so its
// selector does not weigh on every frame of the recursion.
[[gnu::noinline]] NodeResult tryProbCut(SearchThread* thread, const Node& node, PVLine* childPV) {
    Board& board = thread->board;
    if (node.beta < -MATE_LIMIT || node.beta > MATE_LIMIT) return {false, 0};
    const int margin = thread->values->value[PROBCUT_MARGIN];
    if (node.eval + bestCaptureGain(board) < node.beta + margin) return {false, 0};
    const int depth = node.depth - thread->values->value[PROBCUT_REDUCTION];

    int rBeta = std::min(node.beta, MATE_LIMIT - margin) + margin;
    MoveSelector selector;
    initNoisyMoveSelector(selector, thread, rBeta - node.eval);
    for (Move move; (move = selectNextMove(selector, board, 0)) != MOVE_NONE;) {
        if (!apply(*thread, board, move, node.height)) continue;
        int value = -search(thread, childPV, -rBeta, -rBeta + 1, depth, node.height + 1, !node.cutNode);
        unapply(*thread, board, move, node.height);
        if (value >= rBeta) return {true, value};
    }
    return {false, 0};
}

// The bound below the table move's stored score that no other move may reach for it to be singular.
int singularBeta(const SearchThread* thread, const Node& node) {
    return std::max(node.ttValue - node.depth * thread->values->value[SINGULAR_MARGIN] / 100, -MATE);
}

// Entered and left with the table move made at node.height: the best score of the other moves on a
// half-depth zero-window search at rBeta, ending at the first above it (a sample of the moves).
[[gnu::noinline]] int otherMovesBest(SearchThread* thread, const Node& node, int rBeta) {
    Board& board = thread->board;
    const Move ttMove = node.ttMove;
    const int height = node.height;

    unapply(*thread, board, ttMove, height);

    MoveSelector selector;
    initMoveSelector(selector, thread, ttMove, height);
    selector.stage = STAGE_GENERATE_NOISY;  // the table move is neither first nor handed out later
    PVLine localPV;
    int best = -MATE, quiets = 0, noisies = 0, skip = 0;
    for (Move move; (move = selectNextMove(selector, board, skip)) != MOVE_NONE;) {
        bool quiet = moveIsQuiet(board, move);
        if (!apply(*thread, board, move, height)) continue;
        int value = -search(thread, &localPV, -rBeta - 1, -rBeta, node.depth / 2 - 1, height + 1, true);
        unapply(*thread, board, move, height);
        best = std::max(best, value);
        if (value > rBeta) break;
        quiets += quiet;
        noisies += !quiet;
        skip = quiets > 5;
        if (noisies > 2 && skip) break;
    }

    // It was legal a moment ago, so it is made again without the test.
    applyForSearch(*thread, board, ttMove, height);
    return best;
}

// Outside the moves the go command listed, the first move of an earlier MultiPV line, or, at a
// root the tables rank, outside the best rank the earlier lines left.
bool excludedAtRoot(const SearchThread* thread, Move move) {
    const SearchLimits& limits = *thread->limits;
    if (limits.rootMoveCount && std::find(limits.rootMoves, limits.rootMoves + limits.rootMoveCount, move) ==
                                    limits.rootMoves + limits.rootMoveCount)
        return true;
    for (int i = 0; i < thread->pvIndex; i++)
        if (thread->lineBestMoves[i] == move) return true;
    return limits.tablebaseRoot && outsideLineRank(thread, move);
}

void reportCurrentMove(const SearchThread* thread, Move move, int depth, int played) {
    const SearchOutput* output = thread->settings->output;
    if (thread->index != 0 || thread->limits->silent || !output ||
        static_cast<double>(tickCount()) - thread->info->startTime <= CURRMOVE_REPORT_MS)
        return;
    output->currentMove(depth, move, played + thread->pvIndex, thread->board);
}

int lateMoveReduction(const SearchThread* thread, const Node& node, const MoveSelector& selector,
                      const HistoryReadings& h, int played) {
    const SearchValues& values = *thread->values;
    int d = node.depth;
    int r = values.lmrTable[std::min(d, 63)][std::min(played, 63)];
    r += !node.improving;
    r += !node.pvNode;
    r += node.inCheck && thread->pieceStack[node.height] == KING;
    r -= selector.stage < STAGE_QUIET;
    r -= std::clamp(historySum(h) / values.value[LMR_HISTORY_DIVISOR], -2, 2);
    if (thread->netRules) r -= node.ttPv && !node.pvNode;
    r = std::max(r, 1);
    return r >= d ? d - 1 : r;
}

// The net's rules reduce a late noisy move at a non-PV node by a ply when it lost its exchange
// test, and by a ply for each LmrNoisyHistoryDivisor of capture history below zero.
int noisyMoveReduction(const SearchThread* thread, const Node& node, const MoveSelector& selector,
                       int captureHist) {
    const int divisor = thread->values->value[LMR_NOISY_HISTORY_DIVISOR];
    int r = 1 + (selector.stage == STAGE_BAD_NOISY) - captureHist / divisor;
    return std::clamp(r, 1, node.depth - 1);
}

// The exchange value below which a move is pruned; under the net's rules a noisy move's margin
// moves with its capture history over SeeNoisyHistoryDivisor, at most SeeNoisyHistoryLimit a ply.
int exchangePruningThreshold(const SearchThread* thread, const Node& node, bool quiet, int captureHist) {
    const int* values = thread->values->value;
    const int d = node.depth;
    if (quiet) return -values[SEE_QUIET_MARGIN] * d;
    int threshold = -values[SEE_NOISY_MARGIN] * d * d;
    if (thread->netRules) {
        const int limit = values[SEE_NOISY_HISTORY_LIMIT] * d;
        threshold -= std::clamp(captureHist / values[SEE_NOISY_HISTORY_DIVISOR], -limit, limit);
    }
    return threshold;
}

// The plies a move's search gains or loses; a multi-cut (another move also beats beta) ends the
// node with `value`.
struct Extension {
    int plies;
    bool multiCut;
    int value;
};

// The net's rules for the table move: one ply when it is singular, two or three when no other move
// comes near it (a bounded number on one line), a multi-cut when another move beats beta too,
// and a ply less when it is not singular but its score beats beta anyway or the node should cut.
Extension netTableMoveExtension(SearchThread* thread, const Node& node, bool quiet) {
    const int* values = thread->values->value;
    const int rBeta = singularBeta(thread, node);
    const int best = otherMovesBest(thread, node, rBeta);
    if (best <= rBeta) {
        const bool mayDouble = !node.pvNode && thread->lineDoubleExtensions[node.height] < LINE_DOUBLE_EXTENSION_LIMIT;
        if (mayDouble && quiet && best < rBeta - values[TRIPLE_EXTENSION_MARGIN]) return {3, false, 0};
        if (mayDouble && best < rBeta - values[DOUBLE_EXTENSION_MARGIN]) return {2, false, 0};
        return {1, false, 0};
    }
    if (rBeta >= node.beta) return {0, true, rBeta};
    if (node.ttValue >= node.beta || node.cutNode) return {-1, false, 0};
    return {0, false, 0};
}

Extension extension(SearchThread* thread, const Node& node, Move move, bool quiet, int quietsSeen,
                    const HistoryReadings& h) {
    if (node.root) return {0, false, 0};
    if (node.inCheck) return {1, false, 0};
    const int* values = thread->values->value;
    const int limit = values[HISTORY_EXTENSION_LIMIT];
    if (quiet && quietsSeen <= 4 && h.cmHist >= limit && h.fuHist >= limit) return {1, false, 0};
    if (move != node.ttMove || !(node.ttBound & BOUND_LOWER)) return {0, false, 0};
    if (thread->netRules) {
        if (node.depth >= values[SINGULAR_DEPTH] &&
            node.ttDepth >= node.depth - values[SINGULAR_TABLE_DEPTH_SLACK] &&
            std::abs(node.ttValue) < MATE_LIMIT - MAX_PLY)
            return netTableMoveExtension(thread, node, quiet);
        return {0, false, 0};
    }
    if (node.depth > 7 && node.ttDepth >= node.depth - 2) {
        const int rBeta = singularBeta(thread, node);
        return {otherMovesBest(thread, node, rBeta) <= rBeta, false, 0};
    }
    return {0, false, 0};
}

int moveLoop(SearchThread* thread, PVLine* pv, Node& node, PVLine* childPV) {
    Board& board = thread->board;
    const int d = node.depth, height = node.height, improving = node.improving;
    int alpha = node.alpha;
    const int beta = node.beta;
    const int* values = thread->values->value;

    recordThreatMap(*thread, height);
    MoveSelector selector;
    initMoveSelector(selector, thread, node.ttMove, height);
    int best = -MATE;
    Move bestMove = MOVE_NONE;
    int played = 0, quietsSeen = 0, quietCount = 0, noisyCount = 0, skipQuiets = 0;
    Move quietsTried[MAX_MOVES];
    Move noisiesTried[MAX_MOVES];

    for (Move move; (move = selectNextMove(selector, board, skipQuiets)) != MOVE_NONE;) {
        if (node.root && excludedAtRoot(thread, move)) continue;

        bool quiet = moveIsQuiet(board, move);
        HistoryReadings h{0, 0, 0, 0};
        int captureHist = 0;
        if (quiet) {
            h = readHistories(*thread, height, move, pieceType(board.pieceAt[fromSquare(move)]));
            quietsSeen++;
        } else if (thread->netRules) {
            captureHist = captureHistoryEntry(*thread, board, move);
        }

        // The net's rules prune no move at the root: a quiet mate there is no later than depth 1.
        if (best >= -MATE_LIMIT && !(node.root && thread->netRules)) {
            if (quiet && d <= PRUNING_DEPTH) {
                int futility = node.eval + values[FUTILITY_MARGIN] * d;
                if (futility <= alpha && historySum(h) < values[FUTILITY_HISTORY_LIMIT + improving]) skipQuiets = 1;
                if (futility + values[FUTILITY_MARGIN_BASE] < alpha) skipQuiets = 1;
                if (quietsSeen >= QuietMoveLimit[improving][d]) skipQuiets = 1;
            }
            if (quiet && d <= CounterMovePruningDepth[improving] &&
                h.cmHist < values[COUNTER_MOVE_HISTORY_LIMIT + improving])
                continue;
            if (quiet && d <= FollowUpMovePruningDepth[improving] && h.fuHist < values[FOLLOW_UP_HISTORY_LIMIT + improving])
                continue;
            if (d <= PRUNING_DEPTH && selector.stage > STAGE_GOOD_NOISY &&
                !staticExchangeEvaluation(board, move, exchangePruningThreshold(thread, node, quiet, captureHist)))
                continue;
        }

        if (!apply(*thread, board, move, height)) continue;
        played++;
        if (quiet && quietCount < MAX_MOVES) quietsTried[quietCount++] = move;
        if (!quiet && noisyCount < MAX_MOVES) noisiesTried[noisyCount++] = move;

        if (node.root) reportCurrentMove(thread, move, d, played);

        int reduction = 1;
        if (node.depth > 2 && played > 1) {
            if (quiet) reduction = lateMoveReduction(thread, node, selector, h, played);
            else if (thread->netRules && !node.pvNode)
                reduction = noisyMoveReduction(thread, node, selector, captureHist);
        }
        const Extension ext = extension(thread, node, move, quiet, quietsSeen, h);
        if (ext.multiCut) {
            unapply(*thread, board, move, height);
            return ext.value;
        }
        int newDepth = d + ext.plies;
        thread->lineDoubleExtensions[height + 1] = thread->lineDoubleExtensions[height] + (ext.plies >= 2);

        // Zero-window searches first (reduced, then full depth); a full window only for a PV line.
        int value = 0;
        if (reduction > 1) {
            value = -search(thread, childPV, -alpha - 1, -alpha, newDepth - reduction, height + 1, true);
            if (value > alpha) value = -search(thread, childPV, -alpha - 1, -alpha, newDepth - 1, height + 1, !node.cutNode);
        } else if (!(node.pvNode && played == 1)) {
            value = -search(thread, childPV, -alpha - 1, -alpha, newDepth - 1, height + 1, !node.cutNode);
        }
        if (node.pvNode && (played == 1 || value > alpha))
            value = -search(thread, childPV, -beta, -alpha, newDepth - 1, height + 1, false);

        unapply(*thread, board, move, height);
        thread->lineDoubleExtensions[height + 1] = thread->lineDoubleExtensions[height];

        if (value > best) {
            best = value;
            bestMove = move;
            if (value > alpha) {
                alpha = value;
                extendPV(pv, move, *childPV);
                if (value >= beta) break;
            }
        }
    }

    if (played == 0) return node.inCheck ? -MATE + height : 0;

    if (best >= beta && moveIsQuiet(board, bestMove)) updateHistories(*thread, height, d, bestMove, quietsTried, quietCount);
    if (best >= beta && thread->netRules) updateCaptureHistory(*thread, d, bestMove, noisiesTried, noisyCount);

    // Later MultiPV lines searched the root without their predecessors' moves: not a root result.
    if (node.root && thread->pvIndex > 0) return best;

    int bound = best >= beta ? BOUND_LOWER : best > node.alpha ? BOUND_EXACT : BOUND_UPPER;
    if (thread->netRules && !node.inCheck && (bestMove == MOVE_NONE || moveIsQuiet(board, bestMove)))
        updateCorrection(*thread, height, d, best, node.rawEval, node.eval, bound);
    storeTTEntry(board.key, bestMove, valueToTT(best, height), node.rawEval, d, bound, node.ttPv);
    return best;
}

}  // namespace

int search(SearchThread* thread, PVLine* pv, int alpha, int beta, int depth, int height, bool cutNode) {
    Board& board = thread->board;
    const bool inCheck = board.checkers != 0;
    if (depth <= 0 && !inCheck) return qsearch(thread, pv, alpha, beta, height);

    Node node;
    node.alpha = alpha;
    node.beta = beta;
    node.depth = std::max(depth, 0);
    node.height = height;
    node.pvNode = alpha != beta - 1;
    node.inCheck = inCheck;
    node.root = height == 0;
    node.cutNode = cutNode;
    int d = node.depth;

    pv->length = 0;
    thread->seldepth = node.root ? 0 : std::max(thread->seldepth, height);
    if (node.root) thread->lineDoubleExtensions[0] = 0;
    thread->lineDoubleExtensions[height + 1] = thread->lineDoubleExtensions[height];
    countNodeAndTestAbort(thread);

    if (!node.root) {
        if (int ruled = gameRuleValue(board, height); ruled != VALUE_NONE) return ruled;
        if (height >= MAX_PLY) return staticEvaluation(thread, height);
        // No line from here can beat a mate already found closer to the root.
        int lo = std::max(alpha, -MATE + height), hi = std::min(beta, MATE - height - 1);
        if (lo >= hi) return lo;
    }

    TTProbe entry;
    node.ttHit = probeTTEntry(board.key, entry);
    node.ttMove = MOVE_NONE;
    node.ttValue = node.ttDepth = 0;
    node.ttBound = BOUND_NONE;
    if (node.ttHit) {
        node.ttDepth = entry.depth;
        node.ttBound = entry.bound;
        node.ttValue = valueFromTT(entry.value, height);
        if (node.ttDepth >= d && (!node.pvNode || d == 0) &&
            (node.ttBound == BOUND_EXACT || (node.ttBound == BOUND_LOWER && node.ttValue >= beta) ||
             (node.ttBound == BOUND_UPPER && node.ttValue <= alpha)))
            return node.ttValue;
        node.ttMove = entry.move;
    }
    node.ttPv = node.pvNode || (node.ttHit && entry.wasPv);

    NodeResult tablebase = probeTablebase(thread, node);
    if (tablebase.done) return tablebase.value;

    // The net's rules search a node without a table move a ply shallower where it matters most.
    if (thread->netRules && d >= thread->values->value[IIR_DEPTH] && node.ttMove == MOVE_NONE &&
        (node.pvNode || cutNode))
        node.depth = --d;

    const NodeEval staticEval = nodeStaticEval(thread, height, node.ttHit ? entry.eval : VALUE_NONE);
    const int eval = staticEval.eval;
    node.rawEval = staticEval.raw;
    node.eval = eval;
    node.improving = height >= 2 && thread->evalStack[height - 2] < eval;

    thread->killers[height + 1][0] = thread->killers[height + 1][1] = MOVE_NONE;

    PVLine childPV;
    if (!node.pvNode && !inCheck) {
        // Razoring at depth 1, static beta pruning up to depth 8.
        const int* values = thread->values->value;
        if (d <= 1 && eval + values[RAZOR_MARGIN] < alpha) return qsearch(thread, pv, alpha, beta, height);
        if (d <= PRUNING_DEPTH && eval - values[STATIC_BETA_MARGIN] * d > beta) return eval;
        if (nullMoveIsWorthTrying(thread, node) && nullMoveFailsHigh(thread, node, &childPV)) return beta;
    }

    if (!node.pvNode && depth > 4) {
        NodeResult probCut = tryProbCut(thread, node, &childPV);
        if (probCut.done) return probCut.value;
    }

    return moveLoop(thread, pv, node, &childPV);
}
