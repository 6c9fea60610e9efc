// Openings for games: random starts or book positions, random plies, and the test that keeps them.
#include "search/openings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "moves/makemove.h"
#include "moves/movegen.h"
#include "search/driver.h"
#include "search/node_steps.h"
#include "search/pool.h"
#include "search/tt.h"

namespace {

// The bound must be at least 1, since a remainder by zero is undefined.
int pickBelow(XorShiftRandom& random, int bound) { return static_cast<int>(random.next() % static_cast<uint64_t>(bound)); }

// The n-th still empty file (0-based) of the back rank.
int nthEmptyFile(const char backRank[8], int n) {
    // The && tests the file first, so n falls only on empty files. With bishops on files 2 and 5
    // and n = 2, files 0 and 1 bring n down to 0 and file 3 is returned.
    for (int file = 0; file < 8; file++)
        if (!backRank[file] && n-- == 0) return file;
    return -1;
}

// The board from a random start or a book position, with its random plies.
bool drawOpening(const OpeningRules& rules, XorShiftRandom& random, Board& board) {
    if (rules.book) {
        const std::string& fen = (*rules.book)[random.next() % rules.book->size()];
        if (!boardFromFEN(board, fen.c_str(), rules.bookChess960)) return false;
        return playRandomPlies(board, random, pickBelow(random, BOOK_PLIES + 1));
    }
    // The top 53 bits scaled by 2^-53 give a value in [0, 1), so a share of 0 never picks Chess960
    // and a share of 1 always does.
    bool chess960 = static_cast<double>(random.next() >> 11) * 0x1.0p-53 < rules.chess960Share;
    int plies = OPENING_PLIES + static_cast<int>(random.next() & 1);
    return playRandomOpening(board, random, plies, chess960);
}

bool searchFindsBalanced(SearchThread* pool, const SearchLimits& limits, const EngineSettings& settings,
                         const Board& board, OpeningSearch& search) {
    search.value = freshSearchScore(pool, limits, settings, board, &search.best);
    // VALUE_NONE is ruled out on its own, so a search that ends without a score never passes as
    // balanced.
    return search.value != VALUE_NONE && std::abs(search.value) <= OPENING_SCORE;
}

}  // namespace

int freshSearchScore(SearchThread* pool, const SearchLimits& limits, const EngineSettings& settings,
                     const Board& board, Move* best) {
    // The table and the learning tables are emptied so that the score does not draw on what
    // earlier searches stored.
    clearTT();
    resetThreadPool(pool);
    // The driver raises the abort flag when it ends; each search starts with it lowered.
    beginSearchSignals(0);
    Move move = MOVE_NONE, ponder = MOVE_NONE;
    int value = VALUE_NONE;
    getBestMove(pool, board, limits, settings, &move, &ponder, &value);
    if (best) *best = move;
    return value;
}

XorShiftRandom gameRandom(uint64_t seed, int worker, uint64_t game) {
    // Mixing between the steps keeps worker and game from being interchangeable: a plain XOR of
    // the two would give worker 1, game 2 the same state as worker 2, game 1.
    uint64_t state = mixBits(mixBits(mixBits(seed) ^ static_cast<uint64_t>(worker)) ^ game);
    // A xorshift generator never leaves the state 0, so 1 takes its place.
    return XorShiftRandom{state ? state : 1};
}

void randomBackRank(XorShiftRandom& random, char out[8]) {
    std::memset(out, 0, 8);
    out[2 * pickBelow(random, 4)] = 'B';      // a dark square: a1, c1, e1, g1
    out[2 * pickBelow(random, 4) + 1] = 'B';  // a light square
    // The bounds 6, 5 and 4 are the files still empty at each step, so nthEmptyFile never returns
    // -1 here. The 4 * 4 * 6 * 5 * 4 = 1920 draws give each of the 960 ranks twice, as the two
    // knights can swap.
    out[nthEmptyFile(out, pickBelow(random, 6))] = 'Q';
    out[nthEmptyFile(out, pickBelow(random, 5))] = 'N';
    out[nthEmptyFile(out, pickBelow(random, 4))] = 'N';
    // The three files left take rook, king, rook in that order.
    out[nthEmptyFile(out, 0)] = 'R';
    out[nthEmptyFile(out, 0)] = 'K';
    out[nthEmptyFile(out, 0)] = 'R';
}

void backRankFEN(const char backRank[8], char* out) {
    char black[9], white[9], castling[5];
    int rooks = 0;
    for (int file = 0; file < 8; file++) {
        white[file] = backRank[file];
        black[file] = static_cast<char>(backRank[file] - 'A' + 'a');
    }
    white[8] = black[8] = '\0';
    // Outer rook first, as the writer of FEN text lists them.
    for (int file = 7; file >= 0; file--)
        if (backRank[file] == 'R') castling[rooks++] = static_cast<char>('A' + file);
    // This needs exactly two rooks in the rank; RNBQKBNR gives HAha.
    castling[2] = static_cast<char>(castling[0] - 'A' + 'a');
    castling[3] = static_cast<char>(castling[1] - 'A' + 'a');
    castling[4] = '\0';
    std::snprintf(out, 100, "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1", black, white, castling);
}

bool playRandomPlies(Board& board, XorShiftRandom& random, int plies) {
    Move moves[MAX_MOVES];
    // The loop makes one pass more than there are plies: the last plays nothing and only checks
    // that the final position has a legal move, so plies = 0 still tests the board.
    for (int ply = 0; ply <= plies; ply++) {
        int count = 0;
        genAllLegalMoves(board, moves, count);
        if (count == 0) return false;
        if (ply == plies) return true;
        UndoRecord undo;
        applyMove(board, moves[pickBelow(random, count)], undo);
        trimKeyHistory(board);
    }
    return true;
}

bool playRandomOpening(Board& board, XorShiftRandom& random, int plies, bool chess960) {
    if (chess960) {
        char backRank[8], fen[100];
        randomBackRank(random, backRank);
        backRankFEN(backRank, fen);
        if (!boardFromFEN(board, fen, 1)) return false;
    } else {
        boardFromFEN(board, START_FEN, 0);
    }
    return playRandomPlies(board, random, plies);
}

void trimKeyHistory(Board& board) {
    if (board.fiftyMoveCount == 0) board.historyLength = 0;
}

bool chooseOpening(SearchThread* pool, const SearchLimits& limits, const EngineSettings& settings,
                   const OpeningRules& rules, XorShiftRandom& random, int tries, Board& board,
                   OpeningSearch* judged) {
    for (int tried = 0; tries == 0 || tried < tries; tried++) {
        // At height 0 no earlier position counts as inside the line, so a repetition is a draw
        // only at the third occurrence.
        if (!drawOpening(rules, random, board) || gameRuleValue(board, 0) != VALUE_NONE) continue;
        // This test precedes the search, so another worker's opening costs none. With 4 workers, a
        // key of 10 belongs to worker 2 alone.
        if (board.key % static_cast<uint64_t>(rules.workers) != static_cast<uint64_t>(rules.worker)) continue;
        OpeningSearch search;
        if (!searchFindsBalanced(pool, limits, settings, board, search)) continue;
        if (judged) *judged = search;
        return true;
    }
    return false;
}
