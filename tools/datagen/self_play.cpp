// One self-play game of the data generator.
#include "datagen/self_play.h"

#include <cstdlib>

#include "datagen/record_filter.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/node_steps.h"
#include "search/openings.h"
#include "search/tt.h"
#include "tablebases/tablebases.h"

namespace {

// Runs of plies with a decisive or a dead-level score, White's view.
struct ScoreRuns {
    int whiteWinning = 0;
    int blackWinning = 0;
    int level = 0;
};

// The score of one silent search, from the side to move's view, with its move.
int searchPosition(SearchThread* pool, const SelfPlaySettings& settings, const Board& board, Move& best) {
    SearchLimits limits = moveSearchLimits(settings);
    Move ponder = MOVE_NONE;
    int value = VALUE_NONE;
    // The driver raises the abort flag when it ends; each search starts with it lowered.
    beginSearchSignals(0);
    getBestMove(pool, board, limits, settings.search, &best, &ponder, &value);
    return value;
}

// How the rules of the game end the position, with White's result, before any move is searched.
bool gameEndsByRule(Board& board, SelfPlayGame& game) {
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    if (count == 0) {
        game.ending = board.checkers ? GameEnding::CHECKMATE : GameEnding::STALEMATE;
        game.whiteResult = !board.checkers ? 1 : board.sideToMove == WHITE ? 0 : 2;
        return true;
    }
    if (gameRuleValue(board, 0) == 0) {
        game.ending = GameEnding::DRAW_RULE;
        game.whiteResult = 1;
        return true;
    }
    return false;
}

// The tables' verdict once few enough pieces remain, read right after a capture or pawn move
// (with the fifty-move counter at zero the win/draw/loss value is exact).
bool gameEndsByTablebase(const Board& board, const TablebaseSettings& settings, SelfPlayGame& game) {
    if (board.castlingRooks || board.fiftyMoveCount != 0 || board.enPassant != -1) return false;
    if (popcount(occupiedSquares(board)) > TB_LARGEST) return false;
    int success = 0;
    int wdl = probeWDLForSearch(board, settings, &success);
    if (!success) return false;
    int sideResult = wdl >= 2 ? 2 : wdl <= -2 ? 0 : 1;
    game.whiteResult = board.sideToMove == WHITE ? sideResult : 2 - sideResult;
    game.ending = GameEnding::TABLEBASE;
    return true;
}

// Updates the runs with one more score; true when they end the game. A mate the search proves
// ends it at once: the plies that would follow score as mates too and give no record.
bool gameEndsByScore(ScoreRuns& runs, int whiteScore, const Board& board, SelfPlayGame& game) {
    if (std::abs(whiteScore) > MATE_LIMIT) {
        game.whiteResult = whiteScore > 0 ? 2 : 0;
        game.ending = GameEnding::WIN_SCORE;
        return true;
    }
    runs.whiteWinning = whiteScore >= WIN_SCORE ? runs.whiteWinning + 1 : 0;
    runs.blackWinning = whiteScore <= -WIN_SCORE ? runs.blackWinning + 1 : 0;
    bool late = board.fullMoveNumber > DRAW_FROM_MOVE;
    runs.level = late && std::abs(whiteScore) <= DRAW_SCORE ? runs.level + 1 : 0;
    if (runs.whiteWinning >= WIN_PLIES || runs.blackWinning >= WIN_PLIES) {
        game.whiteResult = runs.whiteWinning >= WIN_PLIES ? 2 : 0;
        game.ending = GameEnding::WIN_SCORE;
        return true;
    }
    if (runs.level >= DRAW_PLIES) {
        game.whiteResult = 1;
        game.ending = GameEnding::DRAW_SCORE;
        return true;
    }
    return false;
}

}  // namespace

const char* const GameEndingNames[GAME_ENDING_COUNT] = {"mate", "stalemate", "draw rule", "tablebase",
                                                        "score win", "score draw", "ply cap"};

SearchLimits moveSearchLimits(const SelfPlaySettings& settings) {
    SearchLimits limits{};
    limits.startTime = static_cast<double>(tickCount());
    limits.multiPV = 1;
    limits.softNodeLimit = settings.softNodes;
    limits.nodeLimit = settings.softNodes * settings.hardNodeFactor;
    limits.silent = 1;
    return limits;
}

void playSelfPlayGame(SearchThread* pool, const SelfPlaySettings& settings, const Board& start,
                      const OpeningSearch& opening, SelfPlayGame& game) {
    // The table's age moves on as a second search of the first move would have moved it, so the
    // game is the one that search gives: the age tells an empty slot's worth from a filled one's.
    updateTT();
    game.records.clear();
    game.whiteResult = 1;
    game.ending = GameEnding::PLY_CAP;
    game.searches = game.nodes = 0;
    Board board = start;
    int plies = 2 * (board.fullMoveNumber - 1) + board.sideToMove;
    ScoreRuns runs;
    for (; plies < GAME_PLY_CAP; plies++) {
        if (gameEndsByRule(board, game)) break;
        if (settings.useTablebases && gameEndsByTablebase(board, settings.search.tablebases, game)) break;
        // The opening's search was this first move's, under the same limits.
        Move best = opening.best;
        int value = opening.value;
        if (game.searches > 0) value = searchPosition(pool, settings, board, best);
        game.searches++;
        game.nodes += pool->nodes.load(std::memory_order_relaxed);
        if (value != VALUE_NONE) {
            int whiteScore = board.sideToMove == WHITE ? value : -value;
            if (searchedPositionSkip(board, best, value) == PositionSkip::KEPT) {
                TrainingRecord record;
                packTrainingRecord(board, whiteScore, 1, record);
                game.records.push_back(record);
            }
            if (gameEndsByScore(runs, whiteScore, board, game)) break;
        }
        UndoRecord undo;
        applyMove(board, best, undo);
        trimKeyHistory(board);
    }
    game.plies = plies;
    for (TrainingRecord& record : game.records) record.result = static_cast<uint8_t>(game.whiteResult);
}
