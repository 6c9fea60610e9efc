// The records every step of the search shares: scores, the principal variation, the limits and shared
// result of one search, and the per-thread record of which the pool is one array.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstdint>

#include "board/board.h"
#include "board/score_limits.h"
#include "eval/nnue/accumulator.h"
#include "eval/pawn_king_table.h"
#include "moves/makemove.h"
#include "moves/move.h"
#include "search/correction.h"
#include "search/tt.h"
#include "search/tunables.h"

constexpr int STACK_SLOTS = MAX_PLY + 4;
constexpr int STACK_OFFSET = 4;  // heights -4..-1 can be read at the root without tests

struct PVLine {
    Move moves[MAX_PLY];
    int length;
};

struct TablebaseRoot;

struct SearchLimits {
    double startTime;
    double clockTime;
    double clockIncrement;
    double movesToGo;
    double moveTime;
    int isInfinite;
    int hasMoveTime;
    int useTimeManager;
    int hasDepthLimit;
    int depthLimit;
    int multiPV;
    uint64_t nodeLimit;      // 0: none; otherwise the search stops once all threads searched this many
    uint64_t softNodeLimit;  // 0: none; otherwise no new depth starts past this many nodes
    int silent;              // non-zero: no info lines (in-process searches of the developer tools)
    int mateLimit;           // 0: none; otherwise stop at a depth that proves a mate in this many moves
    int rootMoveCount;       // 0: every legal move; otherwise the root searches only these moves
    Move rootMoves[MAX_MOVES];
    int hiddenLines;         // the last this many of the multiPV lines are searched but not printed
    int strengthElo;         // 0: full strength; otherwise the strength limit's rating (search/strength_limit.h)
    uint64_t strengthSeed;   // the strength limit's choices follow from it
    const TablebaseRoot* tablebaseRoot;  // nullptr, or the tables' ranking of the root moves (search/tablebase_root.h)
};

constexpr int SNAPSHOT_LINES = 8;

struct SearchInfo {
    int depth;
    int values[MAX_PLY];
    Move bestMoves[MAX_PLY];
    Move ponderMoves[MAX_PLY];
    double startTime;
    double idealTime;
    double capTime;
    double hardTime;
    int instability;
    // Set once the main thread has completed a depth, so has a move to report; read by every thread.
    std::atomic<int> hasMove;
    // The first lines of the last completed depth, best first, for the strength limit's choice.
    int lineCount;
    int lineValues[SNAPSHOT_LINES];
    Move lineBestMoves[SNAPSHOT_LINES];
    Move linePonderMoves[SNAPSHOT_LINES];
    PVLine linePVs[SNAPSHOT_LINES];
    int lineSeldepths[SNAPSHOT_LINES];
};

struct PoolControl;
struct EngineSettings;

// The network's accumulator of one ply of the search line.
struct NetPly {
    NetAccumulator accumulator;
    // The halves (bit 1 << perspective) that hold this ply's position; the others lack the moves below.
    int32_t computed;
};
constexpr int32_t NET_PLY_BOTH_HALVES = 3;

struct SearchThread {
    Board board;
    PVLine pv;
    const SearchLimits* limits;
    const EngineSettings* settings;  // the option values of this search, shared and read-only
    SearchInfo* info;
    const SearchValues* values;  // the settings' set of the evaluator in use, chosen as each search starts
    bool netRules;               // the net's rule set is in force, chosen with the values
    int pvIndex;
    int lineValues[256];
    Move lineBestMoves[256];
    Move linePonderMoves[256];
    PVLine linePVs[SNAPSHOT_LINES];  // the main thread's first lines of the depth under way
    int lineSeldepths[SNAPSHOT_LINES];
    int depth;
    int seldepth;
    std::atomic<uint64_t> nodes;   // read by the main thread for its info lines (relaxed)
    std::atomic<uint64_t> tbhits;
    // The three stacks point at slot STACK_OFFSET of their arrays.
    int* evalStack;
    Move* moveStack;
    int* pieceStack;
    int evalSlots[STACK_SLOTS];
    Move moveSlots[STACK_SLOTS];
    int pieceSlots[STACK_SLOTS];
    // The double and triple extensions on the line down to each height, bounded so the search ends.
    int lineDoubleExtensions[STACK_SLOTS];
    UndoRecord undoStack[STACK_SLOTS];
    PawnKingTable pawnKingTable;
    Move killers[MAX_PLY + 1][2];
    Move counterMoves[2][6][64];
    // By side, whether the origin and the target are attacked by the opponent (always 0 and 0
    // under the hand-written rules), origin and target.
    int16_t history[2][2][2][64][64];
    int16_t counterMoveHistory[6][64][6][64];
    int16_t followUpHistory[6][64][6][64];
    int16_t fourPlyHistory[6][64][6][64];  // the move four plies back, then the move (net rules)
    // Noisy moves by mover type, target and captured type (EMPTY's slot for a promotion without
    // capture), read and written under the net's rules only.
    int16_t captureHistory[6][64][7];
    // The squares the opponent attacks at each height's move loop; 0 under the hand-written rules.
    Bitboard threatMaps[MAX_PLY + 1];
    CorrectionTables correction;
    int index;
    int threadCount;
    SearchThread* pool;
    PoolControl* control;  // the pool's system threads and their parking (search/pool.h)
    std::jmp_buf abortJump;
    // The network's accumulators of the current line by height; the root's is computed at the
    // search start, every other one from the line's move below it when first needed.
    NetPly netPlies[MAX_PLY + 2];
    // The halves last computed for each king bucket, for a net with king buckets.
    NetRefreshCache netCache;
};

// Makes `move` for the search, legal or not, with every stack of the thread kept. The child's
// table bucket is fetched while the legality test and the child's first steps run.
inline void applyForSearch(SearchThread& thread, Board& board, Move move, int height) {
    thread.moveStack[height] = move;
    thread.pieceStack[height] = pieceType(board.pieceAt[fromSquare(move)]);
    thread.netPlies[height + 1].computed = 0;
    applyMove(board, move, thread.undoStack[height]);
    prefetchTTEntry(board.key);
}

// Makes `move` for the search; returns 0 (with the board restored) when it leaves the mover's king
// attacked. The null move always succeeds.
inline int apply(SearchThread& thread, Board& board, Move move, int height) {
    if (move == MOVE_NULL) {
        thread.moveStack[height] = move;
        thread.netPlies[height + 1].computed = 0;
        makeNullMove(board, thread.undoStack[height]);
        prefetchTTEntry(board.key);
        return 1;
    }
    applyForSearch(thread, board, move, height);
    if (moveWasLegal(board, thread.undoStack[height], move)) return 1;
    revertMove(board, move, thread.undoStack[height]);
    return 0;
}

inline void unapply(SearchThread& thread, Board& board, Move move, int height) {
    if (move == MOVE_NULL) unmakeNullMove(board, thread.undoStack[height]);
    else revertMove(board, move, thread.undoStack[height]);
}

// Points the stacks at their base slots and zeroes them.
void prepareThreadStacks(SearchThread& thread);
