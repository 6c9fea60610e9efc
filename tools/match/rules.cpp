/*
 * Applies the rules of chess to a game in progress: it finds legal moves, writes them in algebraic
 * notation, plays them and tells whether the game is over. Everything works on one GamePosition,
 * whose board and key list must stay in step. setUpPosition starts the list with the first
 * position and playMove adds a key after each move, and the repetition test in gameEndOf relies on
 * the current position being in it. Mate and stalemate are found by generating the legal moves
 * afresh.
 */
#include "rules.h"

#include <algorithm>

#include "board/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

namespace {

struct MoveList {
    Move moves[MAX_MOVES];
    int count = 0;
};

MoveList legalMoves(GamePosition& position) {
    MoveList list;
    genAllLegalMoves(position.board, list.moves, list.count);
    return list;
}

// A position where neither side can ever mate: bare kings, one minor piece, or bishops only,
// all on squares of one colour.
bool insufficientMaterial(const Board& b) {
    if (b.byType[PAWN] | b.byType[ROOK] | b.byType[QUEEN]) return false;
    Bitboard minors = b.byType[KNIGHT] | b.byType[BISHOP];
    // At most one minor piece covers bare kings too. Past this line any knight counts as enough
    // material, so two knights against a bare king play on.
    if (popcount(minors) <= 1) return true;
    if (b.byType[KNIGHT]) return false;
    constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ull;
    Bitboard bishops = b.byType[BISHOP];
    return (bishops & DARK_SQUARES) == 0 || (bishops & ~DARK_SQUARES) == 0;
}

bool isCapture(const Board& b, Move move) {
    // Castling is settled before the target square is looked at, so a piece standing there is not
    // taken for a captured one. En passant needs its own test because its target square is empty.
    if (kindOf(move) == MOVE_CASTLE) return false;
    return kindOf(move) == MOVE_ENPASSANT || b.pieceAt[toSquare(move)] != EMPTY;
}

// File, rank or both of the origin square when another piece of the same type reaches the target.
std::string disambiguation(const MoveList& legal, const Board& b, Move move) {
    int from = fromSquare(move), to = toSquare(move);
    int type = pieceType(b.pieceAt[from]);
    bool clash = false, sameFile = false, sameRank = false;
    for (int i = 0; i < legal.count; i++) {
        Move other = legal.moves[i];
        int otherFrom = fromSquare(other);
        if (other == move || toSquare(other) != to || otherFrom == from || kindOf(other) == MOVE_CASTLE) continue;
        if (pieceType(b.pieceAt[otherFrom]) != type) continue;
        clash = true;
        sameFile |= fileOf(otherFrom) == fileOf(from);
        sameRank |= rankOf(otherFrom) == rankOf(from);
    }
    std::string text;
    if (!clash) return text;
    // Knights on b1 and f3 that both reach d2 share no file, so b1 gives "b" (Nbd2). On f1 and f3
    // they share the file but not the rank, so f1 gives "1" (N1d2). With rivals on both the file
    // and the rank, both are written.
    if (!sameFile || sameRank) text += static_cast<char>('a' + fileOf(from));
    if (sameFile) text += static_cast<char>('1' + rankOf(from));
    return text;
}

}  // namespace

bool setUpPosition(GamePosition& position, const std::string& fen, int chess960) {
    if (!boardFromFEN(position.board, fen.c_str(), chess960)) return false;
    position.chess960 = chess960;
    position.reversibleKeys.assign(1, position.board.key);
    return true;
}

Move legalMoveFromText(GamePosition& position, const std::string& text) {
    return legalMoveFromText(position.board, text.c_str());
}

std::string sanOf(GamePosition& position, Move move) {
    Board& b = position.board;
    int from = fromSquare(move), to = toSquare(move);
    std::string text;
    if (kindOf(move) == MOVE_CASTLE) {
        text = to > from ? "O-O" : "O-O-O";
    } else {
        int type = pieceType(b.pieceAt[from]);
        bool capture = isCapture(b, move);
        if (type == PAWN) {
            if (capture) text += static_cast<char>('a' + fileOf(from));
        } else {
            text += "PNBRQK"[type];
            text += disambiguation(legalMoves(position), b, move);
        }
        if (capture) text += 'x';
        text += static_cast<char>('a' + fileOf(to));
        text += static_cast<char>('1' + rankOf(to));
        if (kindOf(move) == MOVE_PROMOTION) {
            text += '=';
            text += "PNBRQK"[promotedType(move)];
        }
    }
    // The move is played on the real board to see its effect, so the moving piece, the capture and
    // the rival moves must be read before this, and the replies counted before it is taken back.
    UndoRecord undo;
    applyMove(b, move, undo);
    if (b.checkers) text += legalMoves(position).count == 0 ? '#' : '+';
    revertMove(b, move, undo);
    return text;
}

void playMove(GamePosition& position, Move move) {
    Board& b = position.board;
    UndoRecord undo;
    applyMove(b, move, undo);
    // The board's own key history only serves the engine's search; keep it short here.
    b.historyLength = 0;
    // The old keys go before the new one is added, so the position just reached stays in the list.
    if (b.fiftyMoveCount == 0) position.reversibleKeys.clear();
    position.reversibleKeys.push_back(b.key);
}

GameEnd gameEndOf(GamePosition& position) {
    const Board& b = position.board;
    if (legalMoves(position).count == 0) return b.checkers ? GameEnd::CHECKMATE : GameEnd::STALEMATE;
    // The counter runs in moves of either side, so 100 is fifty by each.
    if (b.fiftyMoveCount >= 100) return GameEnd::FIFTY_MOVES;
    // The current position's own key is counted, so 3 means two earlier occurrences.
    if (std::count(position.reversibleKeys.begin(), position.reversibleKeys.end(), b.key) >= 3)
        return GameEnd::REPETITION;
    if (insufficientMaterial(b)) return GameEnd::INSUFFICIENT_MATERIAL;
    return GameEnd::NONE;
}

const char* gameEndText(GameEnd end) {
    switch (end) {
        case GameEnd::CHECKMATE: return "checkmate";
        case GameEnd::STALEMATE: return "stalemate";
        case GameEnd::REPETITION: return "threefold repetition";
        case GameEnd::FIFTY_MOVES: return "fifty-move rule";
        case GameEnd::INSUFFICIENT_MATERIAL: return "insufficient material";
        case GameEnd::NONE: break;
    }
    return "";
}
