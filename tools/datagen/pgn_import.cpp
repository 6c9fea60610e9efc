// Replaying PGN games into training records.
#include "datagen/pgn_import.h"

#include <cstring>
#include <string>

#include "datagen/pgn_san.h"
#include "moves/makemove.h"

namespace {

// Termination tags that end a game outside the board, as match managers write them; the start
// of the tag's text, in lower case.
struct TerminationRule {
    const char* start;
    GameSkip skip;
};
// The starts are lower case because they are compared with lowered text. None is the beginning of
// another, so their order does not matter.
constexpr TerminationRule TerminationRules[] = {
    {"time forfeit", GameSkip::TIME_FORFEIT},    {"illegal move", GameSkip::ILLEGAL_MOVE},
    {"rules infraction", GameSkip::ILLEGAL_MOVE}, {"abandoned", GameSkip::DISCONNECTION},
    {"disconnect", GameSkip::DISCONNECTION},     {"stall", GameSkip::DISCONNECTION},
};

std::string lowerCase(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Only the start has to match: "Time forfeit" and "Stalled connection" are caught, "stalemate" is
// not. An empty or unlisted tag gives NONE, and the game stays in.
GameSkip terminationSkip(const std::string& termination) {
    std::string lower = lowerCase(termination);
    for (const TerminationRule& rule : TerminationRules)
        if (lower.compare(0, std::strlen(rule.start), rule.start) == 0) return rule.skip;
    return GameSkip::NONE;
}

enum class Variant { STANDARD, CHESS960, OTHER };

// The Variant tag in lower case without blanks or dashes.
Variant variantOf(const std::string& tag) {
    std::string name;
    for (char c : lowerCase(tag))
        if (c != ' ' && c != '-' && c != '_') name += c;
    // "From Position": a game of standard chess from the position of its FEN tag, as a large
    // online site exports one.
    if (name.empty() || name == "standard" || name == "chess" || name == "normal" || name == "fromposition")
        return Variant::STANDARD;
    if (name == "chess960" || name == "fischerandom" || name == "fischerrandom") return Variant::CHESS960;
    return Variant::OTHER;
}

// White's result: 0 lost, 1 drawn, 2 won, -1 none.
int whiteResultOf(const std::string& result) {
    if (result == "1-0") return 2;
    if (result == "0-1") return 0;
    if (result == "1/2-1/2") return 1;
    return -1;
}

// The first reason that applies is the one counted, so damage comes before tags that a damaged
// game may hold only in part.
GameSkip tagsSkip(const PgnGame& game) {
    if (game.damaged) return GameSkip::DAMAGED;
    // A lone result is accepted from either place. "1-0" against the marker "*" is a disagreement
    // too, so it counts as damaged, not unfinished.
    if (!game.result.empty() && !game.marker.empty() && game.result != game.marker) return GameSkip::DAMAGED;
    if (whiteResultOf(game.result.empty() ? game.marker : game.result) < 0) return GameSkip::UNFINISHED;
    GameSkip termination = terminationSkip(game.termination);
    if (termination != GameSkip::NONE) return termination;
    if (variantOf(game.variant) == Variant::OTHER) return GameSkip::OTHER_VARIANT;
    return GameSkip::NONE;
}

// The game's moves from `board`; false (nothing counted, nothing appended) when one does not replay.
bool replayGame(const PgnGame& game, Board& board, int whiteResult, std::vector<TrainingRecord>& records,
                ImportCounts& counts) {
    // `records` may already hold earlier games; a failed replay cuts back to this size and leaves
    // those alone.
    size_t first = records.size();
    // Tallied apart from `counts`, so a game that fails at its last move adds nothing to the
    // totals.
    ImportCounts moves;
    for (const PgnMove& pgnMove : game.moves) {
        Move move = moveFromSAN(board, pgnMove.san);
        if (move == MOVE_NONE) {
            records.resize(first);
            return false;
        }
        const MoveComment& comment = pgnMove.comment;
        if (comment.kind == CommentKind::BOOK) {
            moves.bookMoves++;
        } else if (comment.kind == CommentKind::NONE) {
            moves.unscoredMoves++;
        } else {
            // A mate comment's value counts moves, not centipawns, so it must not reach the score
            // filter.
            PositionSkip skip = comment.kind == CommentKind::MATE ? PositionSkip::MATE_SCORE
                                                                  : searchedPositionSkip(board, move, comment.value);
            moves.positions[static_cast<int>(skip)]++;
            if (skip == PositionSkip::KEPT) {
                TrainingRecord record;
                // The comment's score is the mover's and is turned to White's: 89 with Black to
                // move is packed as -89. This has to happen before applyMove, while the board
                // still shows the position the score belongs to.
                packTrainingRecord(board, board.sideToMove == WHITE ? comment.value : -comment.value, whiteResult,
                                   record);
                records.push_back(record);
            }
        }
        UndoRecord undo;
        applyMove(board, move, undo);
        // Repetitions are not looked for: the key history need not grow with the game.
        board.historyLength = 0;
    }
    counts.bookMoves += moves.bookMoves;
    counts.unscoredMoves += moves.unscoredMoves;
    for (int i = 0; i < POSITION_SKIP_COUNT; i++) counts.positions[i] += moves.positions[i];
    return true;
}

}  // namespace

// Indexed by the GameSkip value, so the order must follow the enum; NONE comes first and reads
// "imported".
const char* const GameSkipNames[GAME_SKIP_COUNT] = {
    "imported",      "damaged",        "unfinished",          "time forfeit",          "illegal move",
    "disconnection", "other variant",  "bad start position",  "moves that do not replay",
};

// Each stage runs only while no reason to skip has been found, so the replay can rely on a board
// that was set up and a result of 0, 1 or 2.
GameSkip importGame(const PgnGame& game, std::vector<TrainingRecord>& records, ImportCounts& counts) {
    GameSkip skip = tagsSkip(game);
    Board board;
    if (skip == GameSkip::NONE) {
        int chess960 = variantOf(game.variant) == Variant::CHESS960 ? 1 : 0;
        // Without a FEN tag even a Chess960 game begins from the standard start position.
        if (!boardFromFEN(board, game.fen.empty() ? START_FEN : game.fen.c_str(), chess960))
            skip = GameSkip::BAD_START;
    }
    if (skip == GameSkip::NONE) {
        int whiteResult = whiteResultOf(game.result.empty() ? game.marker : game.result);
        if (!replayGame(game, board, whiteResult, records, counts)) skip = GameSkip::NOT_REPLAYED;
    }
    // Reached on every path, so each call adds one to exactly one slot.
    counts.games[static_cast<int>(skip)]++;
    return skip;
}
