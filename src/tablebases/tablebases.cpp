// The tablebase services the search calls: the in-search WDL probe and the root move.
#include "tablebases/tablebases.h"

#include "board/attacks.h"
#include "moves/movegen.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_registry.h"

TBPosition tbPositionFromBoard(const Board& board, int halfmoves, int epTarget) {
    TBPosition pos;
    pos.byWhite = board.byColour[WHITE];
    pos.byBlack = board.byColour[BLACK];
    pos.kingSet = board.byType[KING];
    pos.queenSet = board.byType[QUEEN];
    pos.rookSet = board.byType[ROOK];
    pos.bishopSet = board.byType[BISHOP];
    pos.knightSet = board.byType[KNIGHT];
    pos.pawnSet = board.byType[PAWN];
    // Held to what a byte can carry: 300 becomes 255, where a bare cast would wrap it to 44.
    pos.halfmoves = static_cast<uint8_t>(halfmoves < 0 ? 0 : halfmoves > 255 ? 255 : halfmoves);
    pos.epTarget = static_cast<uint8_t>(epTarget);
    pos.whiteToMove = board.sideToMove == WHITE;
    return pos;
}

namespace {

// Positive as an int16_t, so a scan for winning moves has to exclude it by name, while tests for
// negative or zero scores pass it over.
constexpr int16_t ILLEGAL_SCORE = 0x7FFF;

// Two kings of different colours, disjoint sets without back-rank pawns, and the side not to move
// not in check.
bool isSanePosition(const TBPosition& pos) {
    const uint64_t occ = pos.byWhite | pos.byBlack;
    if (pos.byWhite & pos.byBlack) return false;
    if (popcount(pos.kingSet) != 2 || !onlyOne(pos.kingSet & pos.byWhite) || !onlyOne(pos.kingSet & pos.byBlack))
        return false;
    const uint64_t sets[6] = {pos.kingSet, pos.queenSet, pos.rookSet, pos.bishopSet, pos.knightSet, pos.pawnSet};
    uint64_t all = 0;
    for (uint64_t s : sets) {
        // Adding the sets one by one finds a square claimed by two piece types; the comparison
        // with occ below then finds one that has a colour but no type, or the reverse.
        if (all & s) return false;
        all |= s;
    }
    if (all != occ || (pos.pawnSet & (Ranks[0] | Ranks[7]))) return false;
    TBPosition passed = pos;
    // With the turn swapped, the check test asks about the king of the side that has just moved.
    passed.whiteToMove = !pos.whiteToMove;
    return !gives_check_to_mover(passed) &&
           !(KingAttacks[lsb(pos.kingSet & pos.byWhite)] & pos.kingSet & pos.byBlack);
}

// The score of one root move from the root side's view, or ILLEGAL_SCORE.
int scoreRootMove(const TBPosition& root, TBMove move, int rootDtz, int* drawingMoves, int* success) {
    TBPosition next;
    if (!do_move(&next, root, move)) return ILLEGAL_SCORE;
    // A mating move gets 1, the smallest winning distance, so it ranks ahead of longer wins
    // without needing a probe.
    if (rootDtz > 0 && is_checkmate(next)) return 1;
    int score;
    // A capture or pawn move has reset the counter, so the win/draw/loss value is enough. It is
    // the opponent's, from -2 to 2, and 2 - w turns it round into an index from 0 to 4.
    if (next.halfmoves == 0) {
        int w = probe_wdl(next, success);
        score = *success ? wdl_to_dtz[2 - w] : 0;
    } else {
        int d = probe_dtz(next, success);
        // Changes the side and counts the move itself: an opponent's loss at -5 becomes a win at
        // 6, and a win at 5 becomes a loss at -6.
        score = d < 0 ? 1 - d : d > 0 ? -d - 1 : 0;
    }
    if (*success && score == 0) ++*drawingMoves;
    return score;
}

// Takes the shortest win or the longest resistance: of losses at -3 and -20 it picks -20. Returns
// -1 when no move has the sign of the root's result.
int chooseRootMoveIndex(const TBPosition& root, const int16_t* scores, int count, int dtz, int drawingMoves) {
    int chosen = -1;
    if (dtz > 0) {
        for (int i = 0; i < count; i++)
            if (scores[i] > 0 && scores[i] != ILLEGAL_SCORE && (chosen < 0 || scores[i] < scores[chosen])) chosen = i;
    } else if (dtz < 0) {
        for (int i = 0; i < count; i++)
            if (scores[i] < 0 && (chosen < 0 || scores[i] < scores[chosen])) chosen = i;
    } else if (drawingMoves > 0) {
        // The position's key picks among the drawing moves instead of a random number. With r = 2
        // the loop below passes two zero scores and returns the third.
        uint64_t r = calc_key(root, root.whiteToMove ? 0 : 1) % static_cast<uint64_t>(drawingMoves);
        for (int i = 0; i < count; i++)
            if (scores[i] == 0 && r-- == 0) return i;
    }
    return chosen;
}

Move engineMoveOf(const TBPosition& root, const Board& board, TBMove move) {
    // The engine's move holds the origin in bits 0-5, the target from bit 6 and the promotion
    // piece from bit 14.
    const int from = tbMoveFrom(move), to = tbMoveTo(move), promotion = tbMovePromotion(move);
    const uint64_t ourPawns = root.pawnSet & (root.whiteToMove ? root.byWhite : root.byBlack);
    // Tested first, since a pawn reaching the en passant square needs its own flag. Square 0 can
    // stand for no target because it is never one.
    if (root.epTarget && to == root.epTarget && testBit(ourPawns, from))
        return static_cast<Move>(from | (board.enPassant << 6) | MOVE_ENPASSANT);
    if (promotion >= TB_PROMOTE_QUEEN && promotion <= TB_PROMOTE_KNIGHT)
        return static_cast<Move>(from | (to << 6) | MOVE_PROMOTION | ((4 - promotion) << 14));
    return static_cast<Move>(from | (to << 6) | MOVE_NORMAL);
}

// Without the fifty-move rule every won or lost root counts, and its distance (100 more for a
// cursed win or blessed loss) still ranks it below the wins that the rule leaves standing.
int printedScore(int dtz, int halfmoves, bool fiftyMoveRule) {
    // A win at distance 30 with the counter at 75 makes 105 and shows as a draw under the rule; at
    // 70 it makes exactly 100 and still counts.
    if (dtz > 0) return !fiftyMoveRule || dtz + halfmoves <= 100 ? tablebaseWinIn(dtz) : 0;
    if (dtz < 0) return !fiftyMoveRule || halfmoves - dtz <= 100 ? -tablebaseWinIn(-dtz) : 0;
    return 0;
}

}  // namespace

int probeWDLForSearch(const Board& board, const TablebaseSettings& settings, int* success) {
    // Positions with too many pieces are turned away before the prober is called; the 0 returned
    // is no draw, so success must be read first.
    if (popcount(occupiedSquares(board)) > largestProbedTable(settings)) {
        *success = 0;
        return 0;
    }
    // Counter and en passant square go in as 0, so the answer takes account of neither.
    int wdl = probe_wdl(tbPositionFromBoard(board, 0, 0), success);
    // With the rule off, a cursed win (1) becomes a full win (2), and a blessed loss (-1) a full
    // loss (-2).
    if ((wdl == 1 || wdl == -1) && !settings.TB_FIFTY_MOVE_RULE) wdl *= 2;
    return wdl;
}

namespace {

// The root in prober form with every prober move scored, and the root's own distance; false when
// the tables do not cover the root or a probe fails.
struct ScoredRoot {
    TBPosition position;
    int dtz;
    // Each move shares its index with its score. Illegal moves stay in the list, marked
    // ILLEGAL_SCORE.
    TBMove moves[TB_MAX_MOVES];
    int16_t scores[TB_MAX_MOVES];
    int count;
    int drawingMoves;
};

bool scoreRoot(const Board& board, const TablebaseSettings& settings, ScoredRoot& root) {
    // The tables hold no positions with castling rights.
    if (board.castlingRooks || popcount(occupiedSquares(board)) > largestProbedTable(settings)) return false;
    root.position = tbPositionFromBoard(board, board.fiftyMoveCount, board.enPassant < 0 ? 0 : board.enPassant);
    if (!isSanePosition(root.position)) return false;
    int success;
    root.dtz = probe_dtz(root.position, &success);
    if (!success) return false;
    root.count = static_cast<int>(gen_moves(root.position, root.moves) - root.moves);
    if (root.count == 0) return false;
    root.drawingMoves = 0;
    for (int i = 0; i < root.count; i++) {
        // Illegal and mating moves return without a probe, so success has to read as 1 beforehand.
        success = 1;
        root.scores[i] = static_cast<int16_t>(scoreRootMove(root.position, root.moves[i], root.dtz,
                                                            &root.drawingMoves, &success));
        if (!success) return false;
    }
    return true;
}

}  // namespace

bool chooseTablebaseMove(const Board& board, const TablebaseSettings& settings, TablebaseRootMove* chosen) {
    ScoredRoot root;
    if (!scoreRoot(board, settings, root)) return false;
    const int index = chooseRootMoveIndex(root.position, root.scores, root.count, root.dtz, root.drawingMoves);
    if (index < 0) return false;
    const Move move = engineMoveOf(root.position, board, root.moves[index]);
    // A last test against the engine's own rules, before anything is written to chosen.
    if (!moveIsLegal(board, move)) return false;
    chosen->move = move;
    // Built from the root's distance, not from the score of the chosen move.
    chosen->score = printedScore(root.dtz, board.fiftyMoveCount, settings.TB_FIFTY_MOVE_RULE);
    return true;
}

bool scoreRootMovesByTablebase(const Board& board, const TablebaseSettings& settings, const Move* moves, int count,
                               int* scores) {
    ScoredRoot root;
    if (!scoreRoot(board, settings, root)) return false;
    for (int i = 0; i < count; i++) {
        // Moves are matched by converting each legal prober move to the engine's form, so the
        // caller's order is free.
        int found = -1;
        for (int j = 0; j < root.count && found < 0; j++)
            if (root.scores[j] != ILLEGAL_SCORE && engineMoveOf(root.position, board, root.moves[j]) == moves[i]) found = j;
        // One unmatched move fails the whole call, and scores may be partly filled by then.
        if (found < 0) return false;
        scores[i] = root.scores[found];
    }
    return true;
}

int tablebaseOutcome(int moveScore, int halfmoves, const TablebaseSettings& settings) {
    if (moveScore == 0 || !settings.TB_FIFTY_MOVE_RULE) return moveScore;
    const int plies = moveScore > 0 ? moveScore : -moveScore;
    // With the counter at 90, a win at 12 makes 102 and turns into 0, while a loss at -10 makes
    // 100 and stays -10.
    return halfmoves + plies <= 100 ? moveScore : 0;
}
