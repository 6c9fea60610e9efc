// The tables' ranking of the root moves and what an analysis of a tablebase position shows.
#include "search/tablebase_root.h"

#include <algorithm>

#include "moves/makemove.h"
#include "moves/movegen.h"

namespace {

// Higher is better: wins by their nearness, then draws, then losses by their length.
constexpr int RANK_SPAN = 100000;
int tablebaseRank(int score) { return score > 0 ? RANK_SPAN - score : score < 0 ? -RANK_SPAN - score : 0; }

int scoreOf(const TablebaseRoot& root, Move move) {
    for (int i = 0; i < root.count; i++)
        if (root.moves[i] == move) return root.scores[i];
    return 0;
}

bool takenByEarlierLine(const SearchThread* thread, Move move) {
    for (int line = 0; line < thread->pvIndex; line++)
        if (thread->lineBestMoves[line] == move) return true;
    return false;
}

}  // namespace

bool rankRootByTablebase(const Board& board, const SearchLimits& limits, const TablebaseSettings& settings,
                         TablebaseRoot& root) {
    Board scratch = board;
    int count = 0;
    if (limits.rootMoveCount) {
        count = limits.rootMoveCount;
        std::copy(limits.rootMoves, limits.rootMoves + count, root.moves);
    } else {
        genAllLegalMoves(scratch, root.moves, count);
    }
    if (count == 0 || !scoreRootMovesByTablebase(board, settings, root.moves, count, root.scores)) return false;

    int order[MAX_MOVES];
    for (int i = 0; i < count; i++) order[i] = i;
    std::stable_sort(order, order + count, [&](int a, int b) { return tablebaseRank(root.scores[a]) > tablebaseRank(root.scores[b]); });
    Move moves[MAX_MOVES];
    int scores[MAX_MOVES];
    for (int i = 0; i < count; i++) {
        moves[i] = root.moves[order[i]];
        scores[i] = root.scores[order[i]];
    }
    std::copy(moves, moves + count, root.moves);
    std::copy(scores, scores + count, root.scores);
    root.count = count;
    root.halfmoves = board.fiftyMoveCount;
    return true;
}

bool outsideLineRank(const SearchThread* thread, Move move) {
    const TablebaseRoot& root = *thread->limits->tablebaseRoot;
    for (int i = 0; i < root.count; i++)
        if (!takenByEarlierLine(thread, root.moves[i])) return tablebaseRank(scoreOf(root, move)) != tablebaseRank(root.scores[i]);
    return true;
}

int tablebaseOutcomeOf(const TablebaseRoot& root, Move move, const TablebaseSettings& settings) {
    return tablebaseOutcome(scoreOf(root, move), root.halfmoves, settings);
}

void continueLineByTablebase(const Board& root, const TablebaseSettings& settings, PVLine& pv) {
    if (pv.length != 1) return;
    Board board = root;
    UndoRecord undo;
    applyMove(board, pv.moves[0], undo);
    // The search may call two knights a draw, but the game goes on; without a mate, stalemate or
    // the fifty-move rule it ends only with no material to mate at all.
    const bool mateImpossible = (board.byType[PAWN] | board.byType[ROOK] | board.byType[QUEEN]) == 0 &&
                                !moreThanOne(board.byType[KNIGHT] | board.byType[BISHOP]);
    if (mateImpossible || board.fiftyMoveCount >= 100) return;
    TablebaseRootMove reply;
    if (!chooseTablebaseMove(board, settings, &reply)) return;
    pv.moves[1] = reply.move;
    pv.length = 2;
}
