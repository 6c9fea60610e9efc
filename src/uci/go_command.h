// The go command: the limits of a go line, and the go thread that searches and answers bestmove.
#pragma once

#include <atomic>

#include "board/board.h"
#include "platform/threads.h"
#include "search/settings.h"
#include "search/thread.h"

// Held by a go thread from the start of its search until its bestmove line is out, so searches
// run one after another.
extern PlatformMutex READYLOCK;

// What the loop hands to a go job. The loop fills it completely before the job starts and does
// not touch it again until that job has returned.
struct GoRequest {
    SearchLimits limits;             // startTime is the arrival of the go line
    int ponder;                      // the line asked to ponder
    Board board;                     // a copy of the loop's position at the go
    EngineSettings settings;         // a copy of the loop's settings at the go
    SearchThread* threads;           // the pool
    std::atomic<int> stopRequested;  // "stop" has arrived for this search
};

// Reads a go line (the word go first) into limits for the side to move. multiPV and the root
// moves are not set. A word the line cannot use (an unknown word, a number that is missing, not a
// number, or not positive for depth, movetime, nodes or mate) is named in an info string line and
// passed over; the limits understood stand.
void parseGoCommand(const char* line, int sideToMove, SearchLimits& limits, int& ponder);

// The legal moves of the go line's searchmoves lists, in order and once each, into the limits'
// root moves; any other word is named in an info string line and passed over. No legal move listed
// leaves the root whole.
void readSearchMoves(const char* line, const Board& position, SearchLimits& limits);

// Fills the request for a go line on the loop's position and settings: limits, ponder flag, the
// position and settings copies, and MultiPV lowered to the number of moves the root may search.
void prepareGoRequest(GoRequest& request, const char* line, const Board& position, const EngineSettings& settings,
                      SearchThread* threads);

// The go job, run on the pool's main thread: searches the request, holds the answer while
// pondering (and, for an infinite search, until "stop"), then prints the bestmove line. Returns 0.
int uciGo(GoRequest* request);

// The bestmove line for a best move and a ponder move (MOVE_NONE when there is none: the line
// ends with the best move); a missing best move is written 0000.
void formatBestMove(Move best, Move ponder, int chess960, char* out);
