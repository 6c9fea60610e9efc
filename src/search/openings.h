// Openings for games: random legal plies from the start position, from a random Chess960 start or
// from a position of a book, kept when the position is still in play and a short search finds it
// balanced. The data generator's openings and the genfens command's are both made here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/xorshift.h"
#include "search/settings.h"
#include "search/thread.h"

// Random plies from a start position: OPENING_PLIES or one more. From a book position: none up to
// BOOK_PLIES.
constexpr int OPENING_PLIES = 8;
constexpr int BOOK_PLIES = 2;
// An opening is kept when its search scores it this close to level, for either side.
constexpr int OPENING_SCORE = 400;

// A generator for one game of one worker: every (seed, worker, game) gives its own sequence.
XorShiftRandom gameRandom(uint64_t seed, int worker, uint64_t game);

// A uniformly random Chess960 back rank (bishops on opposite colours, the king between the
// rooks), as the letters of White's pieces from file a to file h.
void randomBackRank(XorShiftRandom& random, char out[8]);

// The start position of that back rank for both sides, castling rights by rook files.
void backRankFEN(const char backRank[8], char* out);

// Plays `plies` random legal moves on the board; false when a position without legal moves is
// reached on the way or at the end.
bool playRandomPlies(Board& board, XorShiftRandom& random, int plies);

// Sets up the start position (a random Chess960 one when `chess960`), then playRandomPlies.
bool playRandomOpening(Board& board, XorShiftRandom& random, int plies, bool chess960);

// After an irreversible move the key history before it can never repeat: dropping it keeps long
// games inside the history's room.
void trimKeyHistory(Board& board);

// Where openings start and who keeps them.
struct OpeningRules {
    double chess960Share = 0;                        // of the random starts, the share from a Chess960 one
    const std::vector<std::string>* book = nullptr;  // FEN texts to start from instead, each a position
    int bookChess960 = 0;                            // the book's positions are Chess960 ones
    int worker = 0;                                  // an opening is this worker's when its key modulo
    int workers = 1;                                 // the worker count is the worker's number
};

// The score (side to move's view, VALUE_NONE when none) of a search under `limits` and `settings` with an empty
// table and fresh thread records, as an opening is judged; its move goes to `best` when given.
int freshSearchScore(SearchThread* pool, const SearchLimits& limits, const EngineSettings& settings,
                     const Board& board, Move* best = nullptr);

// The search that kept an opening: its move and score (side to move's view). A game that goes on
// from the opening can play that move, the table and the pool as the search left them.
struct OpeningSearch {
    Move best = MOVE_NONE;
    int value = VALUE_NONE;
};

// Draws openings from `random` until one is in play (it has legal moves and no rule of the game
// ends it), is this worker's, and scores within OPENING_SCORE in a search under `limits` and `settings` with a
// cleared table and pool; that search goes to `judged` when given. False, with `random` moved on,
// when `tries` draws (0: no end) found none.
bool chooseOpening(SearchThread* pool, const SearchLimits& limits, const EngineSettings& settings,
                   const OpeningRules& rules, XorShiftRandom& random, int tries, Board& board,
                   OpeningSearch* judged = nullptr);
