// The genfens command on the real program: N openings, legal and in play, that the same count,
// seed and book repeat in every build and session; Chess960 ones; a book's balanced positions with
// up to two plies; and its refusals, which say why and make no opening.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "uci/engine_process.h"
#include "uci/genfens_command.h"

namespace {

#if defined(MORVANE_SANITIZED)
constexpr int RUN_TIMEOUT_MS = 600000;
#else
constexpr int RUN_TIMEOUT_MS = 120000;
#endif
const std::string PREFIX = "info string genfens ";

std::string tempPath(const std::string& name) {
    return testing::TempDir() + "morvane_genfens_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode keeps the line ends as given, since one book mixes "\n" and "\r\n". A failed ASSERT
// leaves only this function, and the calling test goes on.
void writeText(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// Text after the last line feed is dropped: "a\nb" gives "a" alone. A carriage return stays part
// of its line.
std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

// The FENs of the genfens lines; every other line but an option's reply is kept in `others`.
std::vector<std::string> openingsOf(const std::string& output, std::vector<std::string>* others = nullptr) {
    std::vector<std::string> fens;
    for (const std::string& line : outputLines(output)) {
        // The reply to an option is left out of both lists, so that openings() can expect no other
        // output even when a setoption argument comes before genfens.
        if (line.rfind(PREFIX, 0) == 0) fens.push_back(line.substr(PREFIX.size()));
        else if (others && line.rfind("info string set ", 0) != 0) others->push_back(line);
    }
    return fens;
}

std::vector<std::string> openings(const std::vector<std::string>& arguments, const std::string& program = MORVANE_ENGINE) {
    int status = -1;
    std::vector<std::string> others;
    std::vector<std::string> fens = openingsOf(runEngineToEnd(arguments, "", RUN_TIMEOUT_MS, &status, program), &others);
    EXPECT_EQ(status, 0);
    // The message is built only when the check fails, so others[0] is not read from an empty list.
    EXPECT_TRUE(others.empty()) << others[0];
    return fens;
}

// Legal, in play (with a legal move), and as the engine writes it.
void expectInPlay(const std::string& fen, int chess960) {
    Board board;
    ASSERT_TRUE(boardFromFEN(board, fen.c_str(), chess960)) << fen;
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    EXPECT_GT(count, 0) << fen;
    char written[128];
    boardToFEN(board, written);
    // Writing the position back must give the same text, which also holds the castling field and
    // both counters to the engine's own form.
    EXPECT_EQ(fen, written);
}

TEST(Genfens, RandomStartsGiveTheOpeningsThatTheCountAndSeedRepeat) {
    const std::vector<std::string> eight = openings({"genfens 8 seed 1 book None", "quit"});
    ASSERT_EQ(eight.size(), 8u);
    for (const std::string& fen : eight) {
        expectInPlay(fen, 0);
        Board board;
        // The move number starts at 1 and rises after each move of Black: eight plies give 1 + 4 =
        // 5, and a ninth, by White, leaves it at 5.
        boardFromFEN(board, fen.c_str(), 0);
        // Eight or nine random plies from the start position.
        EXPECT_EQ(board.fullMoveNumber, 5) << fen;
    }
    EXPECT_EQ(std::set<std::string>(eight.begin(), eight.end()).size(), 8u);

    // A request for four must give the first four of the eight, so an opening may depend on the
    // seed and its place in the sequence but not on the count.
    const std::vector<std::string> firstFour(eight.begin(), eight.begin() + 4);
    EXPECT_EQ(openings({"genfens", "4", "seed", "1", "book", "None"}), firstFour);
    // None in any case is no book; so is leaving the book out.
    for (const char* line : {"genfens 4 book none seed 1 more words   ", "genfens 4 seed 1 book NONE",
                             "genfens 4 seed 1 book nOnE", "genfens 4 seed 1"})
        EXPECT_EQ(openings({line}), firstFour) << line;
    EXPECT_NE(openings({"genfens 4 seed 2 book None"}), firstFour);
    // The seed is 2^64 - 1, the largest that fits in 64 unsigned bits; the refusals below try the
    // next number up.
    EXPECT_EQ(openings({"genfens 2 seed 18446744073709551615 book None"}).size(), 2u);
    EXPECT_EQ(openings({"genfens 0 seed 1 book None"}).size(), 0u);

    // The options of a session change nothing: the openings have a search of their own.
    std::string session = runEngineToEnd({}, "setoption name Threads value 3\nsetoption name Hash value 2\n"
                                             "genfens 4 seed 1 book None\nquit\n", RUN_TIMEOUT_MS);
    EXPECT_EQ(openingsOf(session), firstFour);

    for (const std::string& program : runnableBuildPrograms())
        EXPECT_EQ(openings({"genfens 4 seed 1 book None"}, program), firstFour) << program;
}

TEST(Genfens, WithUciChess960TheOpeningsAreChess960Ones) {
    const std::vector<std::string> fens = openings({"setoption name UCI_Chess960 value true", "genfens 6 seed 3 book None"});
    ASSERT_EQ(fens.size(), 6u);
    int otherBackRanks = 0;
    for (const std::string& fen : fens) {
        expectInPlay(fen, 1);
        // Adding 3 steps over the space, the side's letter and the next space, to the start of the
        // castling field; the following line cuts it at its end.
        std::string castling = fen.substr(fen.find(' ') + 3);
        castling = castling.substr(0, castling.find(' '));
        EXPECT_EQ(castling.find_first_of("KQkq"), std::string::npos) << fen;
        // The slash and the space tie the match to White's first rank, the last one in the board
        // field.
        otherBackRanks += fen.find("/RNBQKBNR ") == std::string::npos;
    }
    EXPECT_GT(otherBackRanks, 0);
}

// The FENs of the position and of every position one or two legal plies after it.
std::set<std::string> withinTwoPlies(const std::string& fen) {
    std::set<std::string> reached;
    Board start;
    EXPECT_TRUE(boardFromFEN(start, fen.c_str(), 0)) << fen;
    // Positions are kept as the engine writes them, counters included, so an opening can be looked
    // up by its text alone. Transpositions with equal counters fall together in the set.
    auto add = [&](const Board& board) {
        char text[128];
        boardToFEN(board, text);
        reached.insert(text);
    };
    add(start);
    Move first[MAX_MOVES], second[MAX_MOVES];
    int firstCount = 0;
    genAllLegalMoves(start, first, firstCount);
    for (int i = 0; i < firstCount; i++) {
        // Each move is played on a copy of its parent position, so nothing is taken back and one
        // undo record can be overwritten throughout.
        Board one = start;
        UndoRecord undo;
        applyMove(one, first[i], undo);
        add(one);
        int secondCount = 0;
        genAllLegalMoves(one, second, secondCount);
        for (int j = 0; j < secondCount; j++) {
            Board two = one;
            applyMove(two, second[j], undo);
            add(two);
        }
    }
    return reached;
}

TEST(Genfens, ABookGivesItsBalancedPositionsWithUpToTwoPlies) {
    const std::string path = tempPath("book.epd");
    // The lines are, in order, a full FEN, an EPD line with operations and a carriage return, a
    // position without Black's queen, plain words, an empty line, and bare kings with no line feed
    // at the end.
    writeText(path,
              "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\n"
              "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - bm c4; id \"d4 Nf6\";\r\n"
              "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
              "not a position at all\n"
              "\n"
              "8/8/8/8/8/8/8/K6k w - -");
    // A queen down, and bare kings (over by the rules), are never kept; the EPD line gets the
    // counters 0 1.
    const std::set<std::string> kingsPawns = withinTwoPlies("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    const std::set<std::string> queensPawn = withinTwoPlies("rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1");
    const std::vector<std::string> fens = openings({"genfens 24 seed 5 book " + path});
    ASSERT_EQ(fens.size(), 24u);
    int fromKingsPawns = 0, fromQueensPawn = 0;
    for (const std::string& fen : fens) {
        expectInPlay(fen, 0);
        fromKingsPawns += kingsPawns.count(fen) > 0;
        fromQueensPawn += queensPawn.count(fen) > 0;
        EXPECT_TRUE(kingsPawns.count(fen) || queensPawn.count(fen)) << fen;
    }
    // Both usable lines must have been drawn among the 24 openings, not one of them alone.
    EXPECT_GT(fromKingsPawns, 0);
    EXPECT_GT(fromQueensPawn, 0);
    EXPECT_EQ(openings({"genfens 24 seed 5 book " + path}), fens);
    std::remove(path.c_str());
}

TEST(Genfens, ABookLineIsItsFirstFourFieldsAndItsCounters) {
    // Blanks and tabs between fields shrink to one space. Counters are taken only as a pair: "5"
    // alone gives 0 1, while "0   7" before a comment gives 0 7. Three fields are too few and give
    // an empty string. Bare kings pass here, since only the form of the line is looked at.
    const std::pair<const char*, const char*> cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 3 40", "8/8/8/8/8/8/8/K6k w - - 3 40"},
        {"8/8/8/8/8/8/8/K6k b - - bm Ka2; id \"x\";", "8/8/8/8/8/8/8/K6k b - - 0 1"},
        {"  8/8/8/8/8/8/8/K6k\tw - -   0   7  ;D1 3", "8/8/8/8/8/8/8/K6k w - - 0 7"},
        {"8/8/8/8/8/8/8/K6k w - - 5", "8/8/8/8/8/8/8/K6k w - - 0 1"},
        {"8/8/8/8/8/8/8/K6k w -", ""},
        {"", ""},
    };
    for (const auto& [line, fen] : cases) EXPECT_EQ(fenOfBookLine(line), fen) << line;
}

TEST(Genfens, RefusalsSayWhyInOneLineAndMakeNoOpening) {
    const std::string empty = tempPath("empty.epd"), directory = tempPath("folder");
    writeText(empty, "no position here\n\n");
    mkdir(directory.c_str(), 0700);
    // The large numbers lie one past a limit: 1000000001 is 10^9 + 1, and 18446744073709551616 is
    // 2^64, one more than the seed accepted above.
    std::vector<std::string> lines = {
        "genfens",
        "genfens x seed 1 book None",
        "genfens -3 seed 1 book None",
        "genfens 1000000001 seed 1 book None",
        "genfens 8 seed -1 book None",
        "genfens 8 seed 18446744073709551616 book None",
        "genfens 8 seed 1x book None",
        "genfens 8 book None",
        "genfens 8 seed",
        "genfens 8 seed 1 book",
        "genfens 8 seed 1 book   ",
        "genfens 8 seed 1 book " + tempPath("missing.epd"),
        "genfens 8 seed 1 book " + empty,
        "genfens 8 seed 1 book " + directory,
    };
#if !defined(MORVANE_SANITIZED)
    // A book without a balanced position: the openings found so far (none), and why no more.
    const std::string lopsided = tempPath("lopsided.epd");
    writeText(lopsided, "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n");
    lines.push_back("genfens 2 seed 1 book " + lopsided);
#endif
    for (const std::string& line : lines) {
        std::vector<std::string> others;
        // The command goes through standard input with isready after it, so readyok shows that the
        // session carries on after a refusal.
        std::vector<std::string> fens = openingsOf(runEngineToEnd({}, line + "\nisready\n", RUN_TIMEOUT_MS), &others);
        EXPECT_TRUE(fens.empty()) << line;
        ASSERT_EQ(others.size(), 2u) << line;
        // A refusal must not begin with "info string genfens " or "info string set ": openingsOf
        // would count the first as an opening and drop the second, and neither would reach this
        // list.
        EXPECT_EQ(others[0].rfind("info string ", 0), 0u) << line << ": " << others[0];
        EXPECT_EQ(others[1], "readyok") << line;
    }
    std::remove(empty.c_str());
    rmdir(directory.c_str());
#if !defined(MORVANE_SANITIZED)
    // Needs the same condition as the block above, where the path is declared.
    std::remove(lopsided.c_str());
#endif
}

}  // namespace
