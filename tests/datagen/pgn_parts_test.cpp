// The PGN import's parts: moves in algebraic notation, score comments, the reader's view of
// games (and of damaged text), the rules that skip games and positions, and arbitrary bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datagen/generator_process.h"
#include "datagen/pgn_comment.h"
#include "datagen/pgn_import.h"
#include "datagen/pgn_reader.h"
#include "datagen/pgn_san.h"
#include "moves/moves_test_helpers.h"
#include "support/test_data.h"
#include "support/test_random.h"

namespace {

// Each case names the single legal move that a text must give, or none when the text fits no legal
// move or more than one.
TEST(PgnMoves, AlgebraicMovesNameTheirOneLegalMove) {
    struct Case {
        const char* fen;
        int chess960;
        const char* san;
        const char* move;  // "" for none
    };
    // The knights on b8 and f6 both reach d7, so a bare Nd7 is ambiguous, and either the file or
    // the rank has to settle it.
    const char* knights = "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 1 4";
    // Both rooks stand on the d-file and both reach d2, so the file does not help: Rdd2 gives
    // nothing, while R1d2 and R8d2 do.
    const char* rooks = "3r4/8/8/5kp1/5p1P/7K/P7/3rn3 b - - 0 50";
    // The queens on a5, e5 and a1 all reach c3. The one on a5 shares its file with one and its
    // rank with the other, so only its full square names it. Qa1xc3 is accepted although c3 is
    // empty: the capture sign is not held against the board.
    const char* queens = "8/7k/8/Q3Q3/8/8/8/Q6K w - - 0 1";
    // The pawn on e5 may take on d6 in passing. The capture is found with or without the x, but
    // the file it comes from is needed, so d6 alone gives nothing.
    const char* passed = "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3";
    // A pawn reaching the last rank has to name its new piece, and a king is not allowed. The
    // check and mate signs are not verified: after b8=Q+ the rook on d8 stands between the queen
    // and the king, and the move is still accepted.
    const char* promoting = "3rk3/1P2P3/8/8/8/8/6p1/K7 w - - 0 60";
    const char* castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    // In Chess960 a castling move is written as the king moving onto its own rook, so O-O is f1g1
    // and O-O-O is f1b1; in the standard case above the king's target is written instead.
    const char* chess960 = "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1";
    const Case cases[] = {
        {START_FEN, 0, "Nf3", "g1f3"},
        {START_FEN, 0, "e4", "e2e4"},
        {START_FEN, 0, "e5", ""},
        {START_FEN, 0, "Ke2", ""},
        {knights, 0, "Nbd7", "b8d7"},
        {knights, 0, "Nfd7", "f6d7"},
        {knights, 0, "N8d7", "b8d7"},
        {knights, 0, "Nd7", ""},
        {knights, 0, "Bb4+", "f8b4"},
        {rooks, 0, "R1d2", "d1d2"},
        {rooks, 0, "R8d2", "d8d2"},
        {rooks, 0, "Rd2", ""},
        {rooks, 0, "Rdd2", ""},
        {rooks, 0, "Rxh4", ""},
        {queens, 0, "Qa5c3", "a5c3"},
        {queens, 0, "Qa1xc3", "a1c3"},
        {queens, 0, "Qec3", "e5c3"},
        {queens, 0, "Qac3", ""},
        {queens, 0, "Q5c3", ""},
        {passed, 0, "exd6", "e5d6"},
        {passed, 0, "ed6", "e5d6"},
        {passed, 0, "d6", ""},
        {passed, 0, "e6", "e5e6"},
        {promoting, 0, "b8=Q+", "b7b8q"},
        {promoting, 0, "b8Q", "b7b8q"},
        {promoting, 0, "b8=N", "b7b8n"},
        {promoting, 0, "exd8=R#", "e7d8r"},
        {promoting, 0, "b8", ""},
        {promoting, 0, "b8=K", ""},
        {promoting, 0, "Kb2", "a1b2"},
        {castling, 0, "O-O", "e1g1"},
        {castling, 0, "O-O-O", "e1c1"},
        {castling, 0, "0-0", "e1g1"},
        {castling, 0, "0-0-0+", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, "O-O", ""},
        {chess960, 1, "O-O", "f1g1"},
        {chess960, 1, "O-O-O", "f1b1"},
        {START_FEN, 0, "", ""},
        {START_FEN, 0, "Zz9", ""},
        {START_FEN, 0, "e9", ""},
        {START_FEN, 0, "Nf3xx", ""},
        {START_FEN, 0, "O-O-O-O", ""},
        {START_FEN, 0, "Ng1f3f3f3f3f3f3f3", ""},
    };
    for (const Case& c : cases) {
        Board board = positionFrom(c.fen, c.chess960);
        Move move = moveFromSAN(board, c.san);
        // The buffer has room for five characters and the terminator, as in e7d8r. It stays empty
        // when no move was found, which matches the empty string in the table.
        char text[6] = "";
        if (move != MOVE_NONE) moveToString(move, text, board.isChess960);
        EXPECT_STREQ(text, c.move) << c.fen << " " << c.san;
    }
}

TEST(PgnComments, ScoresBookMarksAndOtherComments) {
    struct Case {
        const char* text;
        CommentKind kind;
        int value;
    };
    // Scores come out in hundredths of a pawn, with halves rounded away from zero: 0.125 gives 13,
    // -0.005 gives -1 and -0.004 gives 0. The slash and a depth after it are required, so 0.31 s
    // is not taken for a score. A huge number is held down instead of overflowing: 100000099 is
    // 1000000 whole pawns and the 99 hundredths.
    const Case cases[] = {
        {"+0.89/19 0.602s", CommentKind::SCORE, 89},
        {"-1.20/9", CommentKind::SCORE, -120},
        {"0.00/20 0.2s", CommentKind::SCORE, 0},
        {" +12/5", CommentKind::SCORE, 1200},
        {"+0.125/7", CommentKind::SCORE, 13},
        {"-0.005/3", CommentKind::SCORE, -1},
        {"-0.004/3", CommentKind::SCORE, 0},
        {"+27.35/16 0.2s, White wins", CommentKind::SCORE, 2735},
        {"+99999999999.99/1", CommentKind::SCORE, 100000099},
        {"+M5/12 0.1s", CommentKind::MATE, 5},
        {"-M3/9", CommentKind::MATE, -3},
        {"book", CommentKind::BOOK, 0},
        {" Book, from the opening file", CommentKind::BOOK, 0},
        {"bookish", CommentKind::NONE, 0},
        {"0.31 s", CommentKind::NONE, 0},
        {"+0.89", CommentKind::NONE, 0},
        {"+0.89/", CommentKind::NONE, 0},
        {"+1./5", CommentKind::NONE, 0},
        {"+/5", CommentKind::NONE, 0},
        {"M/3", CommentKind::NONE, 0},
        {"a fine move", CommentKind::NONE, 0},
        {"", CommentKind::NONE, 0},
    };
    for (const Case& c : cases) {
        MoveComment comment = readMoveComment(c.text, std::strlen(c.text));
        // The kinds are compared as ints so that a failure prints plain numbers.
        EXPECT_EQ(static_cast<int>(comment.kind), static_cast<int>(c.kind)) << c.text;
        EXPECT_EQ(comment.value, c.value) << c.text;
    }
}

// The reader takes a stream, so the text goes through a temporary file that vanishes when it is
// closed. Writing by length keeps zero bytes, which some cases contain. The caller closes the
// file.
std::FILE* fileOf(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    // ASSERT cannot be used in a function that returns a value, so a failure is noted here and the
    // null is handed on for the caller to check.
    EXPECT_NE(file, nullptr);
    if (!file) return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Reading has to start at the first byte, and the C standard wants a reposition between
    // writing to a stream and reading from it.
    std::rewind(file);
    return file;
}

// Each game as "[damaged ]marker: move/comment ...", the marker "-" when missing.
std::vector<std::string> gamesOf(const std::string& text) {
    std::vector<std::string> games;
    std::FILE* file = fileOf(text);
    if (!file) return games;
    PgnReader reader;
    openPgnReader(reader, file);
    // The same object serves every game, so a move, marker or damage flag that the reader failed
    // to clear would show up in the next game's line.
    PgnGame game;
    while (readPgnGame(reader, game)) {
        std::string line = std::string(game.damaged ? "damaged " : "") + (game.marker.empty() ? "-" : game.marker) + ":";
        for (const PgnMove& move : game.moves) {
            line += std::string(" ") + move.san;
            const MoveComment& c = move.comment;
            // A comment that is neither book, score nor mate adds nothing, so such a move looks
            // the same as one without a comment.
            if (c.kind == CommentKind::BOOK) line += "/book";
            if (c.kind == CommentKind::SCORE) line += "/" + std::to_string(c.value);
            if (c.kind == CommentKind::MATE) line += "/M" + std::to_string(c.value);
        }
        games.push_back(line);
    }
    std::fclose(file);
    return games;
}

TEST(PgnReader, GamesAreReadAndDamagedOnesEndAtTheNextGamesTags) {
    struct Case {
        std::string text;
        std::vector<std::string> games;
    };
    // A tag value of 300 characters and a word of 40 are both longer than the reader accepts.
    const std::string longValue(300, 'v'), longWord(40, 'a');
    // A fault among the moves ends the game there: the moves before it are kept, the marker is
    // lost, and reading resumes at the next line of tags. A fault in a tag marks the game as
    // damaged, but its moves and marker are still read. Variations are skipped together with their
    // comments. Of several comments on a move the first one with a meaning counts, so {+0.4/5}
    // {book} gives 40 and {no score} {+0.5/6} gives 50.
    const Case cases[] = {
        {"1. e4 e5 *", {"*: e4 e5"}},
        {"[Event \"a\"]\n[Result \"1-0\"]\n\n1.e4 e5 2.Nf3 1-0\n", {"1-0: e4 e5 Nf3"}},
        {"[Event \"a\"] [Site \"b\"]\n1. e4 1-0", {"1-0: e4"}},
        {"[White \"a \\\"b\\\" \\\\ c\"]\n1. e4 1-0", {"1-0: e4"}},
        {"; a comment line\n% an escaped line\n[Event \"a\"]\n1. e4 1-0", {"1-0: e4"}},
        {"1. e4 (1. d4 {+9.99/30} (1. c4) d5) e5 {-0.30/10} 1/2-1/2", {"1/2-1/2: e4 e5/-30"}},
        {"1. e4!? $14 {+0.20/9} e5?! $2 2. Nf3 ; -0.15/8 a rest-of-line comment\n0-1",
         {"0-1: e4/20 e5 Nf3/-15"}},
        {"1. e4 {book} {+0.3/5} e5 {+0.4/5} {book} 2. d4 {no score} {+0.5/6} 1-0", {"1-0: e4/book e5/40 d4/50"}},
        {"12... Rxh4# {+M1/40 0.01s, Black mates} 0-1", {"0-1: Rxh4#/M1"}},
        {"[Event \"a\"]\n", {"damaged -:"}},
        {"1. e4 e5\n[Event \"b\"]\n1. c4 0-1", {"damaged -: e4 e5", "0-1: c4"}},
        {"1. e4 {cut off\n[Event \"b\"]\n1. d4 1-0", {"damaged -: e4", "1-0: d4"}},
        {"1. e4 (1. d4 {x}\n[Event \"b\"]\n1. d4 1-0", {"damaged -: e4", "1-0: d4"}},
        {"1. e4 {wrapped\n[%clk 0:01:00] +0.3/9} e5 1-0", {"1-0: e4 e5"}},
        {"1. e4 ) e5 1-0\n[Event \"c\"]\n1. c4 0-1", {"damaged -: e4", "0-1: c4"}},
        {"1. e4 Qwerty 1-0\n\n[Event \"c\"]\n1. c4 0-1", {"damaged -: e4", "0-1: c4"}},
        {"1. e4 " + longWord + " 1-0", {"damaged -: e4"}},
        {"[Site \"" + longValue + "\"]\n1. e4 1-0", {"damaged 1-0: e4"}},
        {"[Site \"no end\n[Round \"1\"]\n1. e4 1-0", {"damaged 1-0: e4"}},
        {"&&& noise {{\n[Event \"d\"]\n1. e4 1-0", {"damaged -:", "1-0: e4"}},
        {std::string("1. e4 ") + '\0' + "\xff e5 1-0\n[Event \"e\"]\n1. d4 *", {"damaged -: e4", "*: d4"}},
        {"\xEF\xBB\xBF[Event \"a\"]\n1. e4 1-0", {"1-0: e4"}},
        {"   \n\n", {}},
    };
    // The whole list is compared, so a game too many or too few fails as well. The last case,
    // nothing but white space, must give no game at all.
    for (const Case& c : cases) EXPECT_EQ(gamesOf(c.text), c.games) << c.text;
}

TEST(PgnReader, AGameLongerThanAnyPlayedIsTakenForDamaged) {
    std::string text;
    // Each round adds four moves, and rounding the division down is made good by the extra round.
    // With a limit of 1000 this would make 251 rounds and 1004 moves.
    for (size_t i = 0; i < PGN_PLY_LIMIT / 4 + 1; i++) text += "Nf3 Nf6 Ng1 Ng8 ";
    std::vector<std::string> games = gamesOf(text + "1/2-1/2");
    ASSERT_EQ(games.size(), 1u);
    // Only the first ten characters matter. The dash shows that reading stopped before the result
    // at the end of the text was reached.
    EXPECT_EQ(games[0].compare(0, 10, "damaged -:"), 0);
}

// Builds a game without going through the reader. The comments are matched to the moves by index,
// so there must be at least as many of them as moves.
PgnGame gameOf(const char* fen, std::vector<const char*> sans, std::vector<MoveComment> comments) {
    PgnGame game;
    game.fen = fen;
    // The tag and the marker have to agree, because a game whose two results differ is skipped as
    // damaged.
    game.result = game.marker = "1-0";
    for (size_t i = 0; i < sans.size(); i++) {
        PgnMove move{};
        std::snprintf(move.san, sizeof move.san, "%s", sans[i]);
        move.comment = comments[i];
        game.moves.push_back(move);
    }
    return game;
}

TEST(PgnImportRules, TagsThatSkipAGame) {
    struct Case {
        const char* termination;
        const char* variant;
        const char* result;
        const char* marker;
        GameSkip skip;
    };
    // Either the result tag or the marker is enough by itself, but two that contradict each other
    // make the game damaged. Variant names are accepted in several spellings, such as fischerandom
    // and Fischer Random, and a game from a set-up position counts as standard chess.
    const Case cases[] = {
        {"normal", "", "1-0", "1-0", GameSkip::NONE},
        {"adjudication", "Standard", "0-1", "0-1", GameSkip::NONE},
        {"", "", "", "1/2-1/2", GameSkip::NONE},
        {"", "", "1-0", "", GameSkip::NONE},
        {"Time forfeit", "", "1-0", "1-0", GameSkip::TIME_FORFEIT},
        {"illegal move", "", "1-0", "1-0", GameSkip::ILLEGAL_MOVE},
        {"rules infraction", "", "1-0", "1-0", GameSkip::ILLEGAL_MOVE},
        {"abandoned", "", "1-0", "1-0", GameSkip::DISCONNECTION},
        {"stalled connection", "", "1-0", "1-0", GameSkip::DISCONNECTION},
        {"disconnection", "", "1-0", "1-0", GameSkip::DISCONNECTION},
        {"", "", "*", "*", GameSkip::UNFINISHED},
        {"unterminated", "", "", "", GameSkip::UNFINISHED},
        {"", "", "1-0", "0-1", GameSkip::DAMAGED},
        {"", "Chess960", "1-0", "1-0", GameSkip::NONE},
        {"", "fischerandom", "1-0", "1-0", GameSkip::NONE},
        {"", "Fischer Random", "1-0", "1-0", GameSkip::NONE},
        {"", "From Position", "1-0", "1-0", GameSkip::NONE},
        {"", "atomic", "1-0", "1-0", GameSkip::OTHER_VARIANT},
    };
    for (const Case& c : cases) {
        // The one move is quiet and scored, so a game that is not skipped must give exactly one
        // record. That lets the record count below confirm the returned reason.
        PgnGame game = gameOf(START_FEN, {"e4"}, {MoveComment{CommentKind::SCORE, 30}});
        game.termination = c.termination;
        game.variant = c.variant;
        game.result = c.result;
        game.marker = c.marker;
        std::vector<TrainingRecord> records;
        ImportCounts counts;
        EXPECT_EQ(static_cast<int>(importGame(game, records, counts)), static_cast<int>(c.skip)) << c.termination << c.variant;
        EXPECT_EQ(records.size(), c.skip == GameSkip::NONE ? 1u : 0u);
    }
}

TEST(PgnImportRules, PositionsKeepTheGeneratorsFiltersAndScoresTurnToWhitesSide) {
    const MoveComment none{}, book{CommentKind::BOOK, 0};
    // Scores are written from the mover's point of view, as in the comments of a PGN file. Black's
    // come negated into the records.
    auto score = [](int value) { return MoveComment{CommentKind::SCORE, value}; };
    // 1. e4 (book) d5 (no score) 2. exd5 (a capture) Qxd5 3. Nc3 (the last two give their
    // positions) Qe5+ (a mate-sized score) 4. Be2 (out of check).
    PgnGame game = gameOf(START_FEN, {"e4", "d5", "exd5", "Qxd5", "Nc3", "Qe5+", "Be2"},
                          {book, none, score(50), score(-31742), score(31742), score(-31743), score(10)});
    std::vector<TrainingRecord> records;
    ImportCounts counts;
    ASSERT_EQ(static_cast<int>(importGame(game, records, counts)), static_cast<int>(GameSkip::NONE));
    EXPECT_EQ(counts.bookMoves, 1u);
    EXPECT_EQ(counts.unscoredMoves, 1u);
    // The two captures, exd5 and Qxd5, are left out whatever their scores. With one book move, one
    // without a score, one mate score, one in check and one kept, all seven moves are accounted
    // for.
    EXPECT_EQ(counts.positions[static_cast<int>(PositionSkip::NOT_QUIET)], 2u);
    // The line runs between two neighbouring values: 31742 for Nc3 is still an ordinary score,
    // while -31743 for Qe5+ counts as a mate.
    EXPECT_EQ(counts.positions[static_cast<int>(PositionSkip::MATE_SCORE)], 1u);
    EXPECT_EQ(counts.positions[static_cast<int>(PositionSkip::IN_CHECK)], 1u);
    EXPECT_EQ(counts.positions[static_cast<int>(PositionSkip::KEPT)], 1u);
    // Only the position before 3. Nc3 is left, which is why White is to move. The result 2 stands
    // for White's win.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].score, 2499);  // White's 31742, inside the record's limit
    EXPECT_EQ(records[0].result, 2);
    EXPECT_EQ(records[0].sideToMove, WHITE);

    // A move that does not replay takes the game's earlier records and counts with it.
    PgnGame broken = gameOf(START_FEN, {"e4", "e5", "Ke3"}, {score(20), score(-20), score(0)});
    // New counts are used so that the zero expected below speaks for this game alone.
    ImportCounts brokenCounts;
    // The list is emptied first, so if it is still empty afterwards, the records of e4 and e5 were
    // taken back when Ke3 could not be played.
    records.clear();
    EXPECT_EQ(static_cast<int>(importGame(broken, records, brokenCounts)), static_cast<int>(GameSkip::NOT_REPLAYED));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(brokenCounts.positions[static_cast<int>(PositionSkip::KEPT)], 0u);
    EXPECT_EQ(brokenCounts.games[static_cast<int>(GameSkip::NOT_REPLAYED)], 1u);

    // A board without kings cannot start a game, so it is refused before the move e4 is looked at.
    // Only the returned reason matters here, hence the counts used before can serve again.
    PgnGame badStart = gameOf("8/8/8/8/8/8/8/8 w - - 0 1", {"e4"}, {score(0)});
    EXPECT_EQ(static_cast<int>(importGame(badStart, records, brokenCounts)), static_cast<int>(GameSkip::BAD_START));
}

// Reads every game of the bytes and imports it: nothing may crash, and whatever is kept is a
// sound record.
void importEverything(const std::string& bytes) {
    std::FILE* file = fileOf(bytes);
    if (!file) return;
    PgnReader reader;
    openPgnReader(reader, file);
    PgnGame game;
    ImportCounts counts;
    std::vector<TrainingRecord> records;
    size_t games = 0;
    while (readPgnGame(reader, game)) {
        // A game has to use up at least one byte, so there can be no more games than bytes. A
        // reader that stopped advancing would fail here instead of looping for ever.
        ASSERT_LE(++games, bytes.size());
        // The reason for skipping a game is ignored, as any outcome is allowed for such input. The
        // records of all the games pile up in one list and are checked together at the end.
        importGame(game, records, counts);
    }
    std::fclose(file);
    for (const TrainingRecord& record : records) {
        Board board;
        ASSERT_TRUE(unpackTrainingRecord(record, board));
        ASSERT_LT(std::abs(record.score), RECORD_SCORE_LIMIT);
        ASSERT_LE(record.result, 2);
    }
}

TEST(PgnImportRules, ArbitraryBytesAndDamagedCopiesOfTheFixtureAreReadWithoutHarm) {
    std::string fixture = fileBytes(testDataPath("import.pgn"));
    ASSERT_FALSE(fixture.empty());
    // The undamaged fixture goes first, so a failure here is not put down to the random edits.
    importEverything(fixture);
    // The seed is fixed, so each run of the test sees the same inputs and a failure can be
    // repeated.
    TestRandom random{2026};
    // These are characters that mean something in PGN: brackets, comment and escape signs, digits,
    // files and pieces. Edits drawn from them reach more of the reader's branches than arbitrary
    // bytes would.
    const std::string pgnBytes = "[]{}();%$!?.*\"\\ \n\t-/+#=0123456789abcdefghxNBRQKO";
    constexpr int ROUNDS = 1000;
    for (int round = 0; round < ROUNDS; round++) {
        std::string damaged = fixture;
        int edits = 1 + random.below(20);
        for (int e = 0; e < edits; e++) {
            size_t at = static_cast<size_t>(random.below(static_cast<int>(damaged.size())));
            // One of four kinds of damage: a byte replaced by any value, a PGN character inserted,
            // up to 40 bytes removed, or the rest of the text cut off. Removing past the end is
            // harmless, since erase stops there.
            switch (random.below(4)) {
                case 0: damaged[at] = static_cast<char>(random.below(256)); break;
                case 1: damaged.insert(at, 1, random.pick(pgnBytes)); break;
                case 2: damaged.erase(at, 1 + static_cast<size_t>(random.below(40))); break;
                default: damaged.resize(at + 1); break;
            }
            // Removing bytes can leave nothing, and the next edit needs a non-empty text to pick a
            // place in. The cut always leaves at least one byte.
            if (damaged.empty()) damaged = "x";
        }
        importEverything(damaged);
        // The length runs from 0 to 2999, so an empty input can occur as well.
        std::string noise(static_cast<size_t>(random.below(3000)), ' ');
        // Even rounds use any byte value and odd rounds only PGN characters, which look enough
        // like a game to get further into the reader.
        bool anyByte = round % 2 == 0;
        for (char& c : noise) c = anyByte ? static_cast<char>(random.below(256)) : random.pick(pgnBytes);
        importEverything(noise);
    }
}

}  // namespace
