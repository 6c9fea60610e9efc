// The command loop end to end: the identity text, matching rules, line handling, perft, quitting
// and the end of the input.
#include <gtest/gtest.h>

#include "loop_end_to_end.h"
#include "uci/build_advice.h"

namespace {

#if defined(MORVANE_PEXT)
// Each test sends a whole script of commands to the real engine program and checks what it prints,
// often with its exit status. engineOutput runs the program anew for each call, so options and
// positions carry over only between the lines of one script. Where the reply is fixed, the full
// output is compared, so an extra or missing line fails. Searches are checked by their bestmove
// lines and by pieces of their text instead. uciText builds the long reply that several tests
// share, from an id line chosen at compile time and an advice line asked for at run time.
#define ENGINE_ID "id name Morvane 11.75 (PEXT)"
#elif defined(MORVANE_POPCNT)
#define ENGINE_ID "id name Morvane 11.75 (POPCNT)"
#else
#define ENGINE_ID "id name Morvane 11.75"
#endif

// The reply to "uci"; on a processor that runs PEXT in microcode the PEXT build adds its advice.
std::string uciText() {
    // Null means no advice, and the line is then left out. It depends on the processor the test
    // runs on, so the expected text has to ask at run time.
    const char* advice = buildAdvice(thisProcessor());
    // The macro and the literals after it join into one literal before + applies. The std::string
    // in the parentheses then makes the rest a string concatenation; a bare pointer there would
    // not compile.
    return ENGINE_ID
           "\n"
           "id author Tessaly & Brunoc\n" +
           (advice ? std::string(advice) + "\n" : std::string()) +
           "option name Hash type spin default 16 min 1 max 65536\n"
           "option name Threads type spin default 1 min 1 max 2048\n"
           "option name MultiPV type spin default 1 min 1 max 256\n"
           "option name MoveOverhead type spin default 250 min 0 max 10000\n"
           "option name SyzygyPath type string default <empty>\n"
           "option name SyzygyProbeDepth type spin default 0 min 0 max 127\n"
           "option name SyzygyProbeLimit type spin default 7 min 0 max 7\n"
           "option name Syzygy50MoveRule type check default true\n"
           "option name Ponder type check default false\n"
           "option name UCI_Chess960 type check default false\n"
           "option name UCI_ShowWDL type check default false\n"
           "option name UCI_LimitStrength type check default false\n"
           "option name UCI_Elo type spin default 2000 min 1400 max 2650\n"
           "option name UseNNUE type check default true\n"
           "option name EvalFile type string default <empty>\n"
           "option name Clear Hash type button\n"
           "uciok\n";
}

TEST(CommandLoop, UciTextAndReadiness) {
    // A start value other than 0, so that a status that is never written fails the check below.
    int status = -2;
    EXPECT_EQ(engineOutput("uci\nisready\n", &status), uciText() + "readyok\n");
    EXPECT_EQ(status, 0);
}

TEST(CommandLoop, InputLines) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, because one row holds a NUL byte. That row gives
        // its length, 13: seven letters, the NUL, four letters and the newline. Without the length
        // the text would end at the NUL.
        std::string input, output;
    };
    const Case cases[] = {
        {"nothing to say before the first command", "", ""},
        {"blank lines have no answer, and blanks around a command do not count", "\n   \n isready  \nuci \n",
         "readyok\n" + uciText()},
        {"commands without a reply", "stop\nponderhit\nucinewgame\ndebug on\nregister later\nisready\n", "readyok\n"},
        {"carriage returns end the line", "isready\r\nuci\r\n", "readyok\n" + uciText()},
        {"text after a carriage return is cut away", "isready\rmore text\n", "readyok\n"},
        {"quit ends the loop at once", "isready\nquit\nisready\n", "readyok\n"},
        {"a NUL byte ends the command", std::string("isready\0junk\n", 13), "readyok\n"},
    };
    for (const Case& c : cases) {
        int status = -2;
        EXPECT_EQ(engineOutput(c.input, &status), c.output) << c.what;
        EXPECT_EQ(status, 0) << c.what;
    }
}

// Lines of any length arrive whole: no piece of a long line is read as a command of its own.
TEST(CommandLoop, LongLinesArriveWhole) {
    // The reply repeats the unknown word, so a line that was cut or split would show in the
    // output.
    std::string noneMatches(10000, 'x');
    EXPECT_EQ(engineOutput(noneMatches + "\nisready\n"), "info string unknown command " + noneMatches + "\nreadyok\n");
    for (int pieces : {1, 12}) {
        // The word isready stands after 8191 or 12 * 8191 = 98292 filler characters. A reader that
        // cut lines every 8191 characters would take it for a command and print one readyok too
        // many.
        std::string secondPiece = std::string(pieces * 8191, 'y') + "isready";
        EXPECT_EQ(engineOutput(secondPiece + "\nisready\n"), "info string unknown command " + secondPiece + "\nreadyok\n")
            << pieces;
    }
    // Each round adds 20 characters and brings both knights home, so after 404 rounds (23 + 404 *
    // 20 = 8103 characters) the pieces stand as at the start with White to move, and perft 1
    // counts 20.
    std::string longPosition = "position startpos moves";
    while (longPosition.size() < 8100) longPosition += " g1f3 g8f6 f3g1 f6g8";
    longPosition += "\nperft 1\n";
    // The 20 standing alone also shows that the position line has no reply and that no part of it
    // was read as an unknown command.
    EXPECT_EQ(engineOutput(longPosition), "20\n");
}

TEST(CommandLoop, PerftDepths) {
    struct Case {
        const char* line;
        // Without its newline, which the loop below adds.
        const char* reply;
    };
    // Depth 0 counts the position itself, hence 1; depth 2 gives 20 * 20 = 400, as each first move
    // leaves Black 20 replies. A number with letters behind it is refused whole: 2abc does not
    // count as 2.
    const Case cases[] = {
        {"perft 0", "1"},
        {"perft 1", "20"},
        {"perft 2", "400"},
        {"perft 3", "8902"},
        {"perft   2", "400"},
        {"perftx1", "20"},
        // Without a depth of 0 or more nothing is counted.
        {"perft", "info string perft depth needs a number of 0 or more"},
        {"perft ", "info string perft depth needs a number of 0 or more"},
        {"perft -3", "info string perft depth takes a number of 0 or more, not -3"},
        {"perft -", "info string perft depth takes a number of 0 or more, not -"},
        {"perft x", "info string perft depth takes a number of 0 or more, not x"},
        {"perft 2abc", "info string perft depth takes a number of 0 or more, not 2abc"},
        {"perft -2147483648", "info string perft depth takes a number of 0 or more, not -2147483648"},
    };
    // All rows go to one process as a single script, so a refused depth must leave the loop
    // running and the replies in order.
    std::string input, expected;
    for (const Case& c : cases) {
        input += std::string(c.line) + "\n";
        expected += std::string(c.reply) + "\n";
    }
    EXPECT_EQ(engineOutput(input), expected);
    // The count does not change the position.
    EXPECT_EQ(engineOutput("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
                           "perft 2\nperft 1\n"),
              "2039\n48\n");
}

TEST(CommandLoop, Options) {
    struct Case {
        const char* line;
        // With its newline, so that an empty string can stand for a command that prints nothing.
        const char* reply;
    };
    // Option names match in any case but only whole: multipv finds MultiPV, while MultiPVs and
    // Clear find nothing. A number out of range moves to the nearest end, as MultiPV 0 to 1 and
    // 1000 to 256, and the reply names the value that was set, not the one that was typed.
    const Case cases[] = {
        {"setoption name UCI_Chess960 value true", "info string set UCI_Chess960 to true\n"},
        {"setoption name UCI_Chess960 value false", "info string set UCI_Chess960 to false\n"},
        {"setoption name UCI_Chess960 value TRUE", "info string set UCI_Chess960 to true\n"},
        {"setoption name uci_chess960 value False", "info string set UCI_Chess960 to false\n"},
        {"setoption name UCI_Chess960 value yes", "info string UCI_Chess960 takes true or false, not yes\n"},
        {"setoption name UCI_Chess960 value truest", "info string UCI_Chess960 takes true or false, not truest\n"},
        {"setoption name UCI_Chess960 value", "info string UCI_Chess960 needs true or false\n"},
        {"setoption name UCI_Chess960", "info string UCI_Chess960 needs true or false\n"},
        {"setoption name Ponder value true", ""},
        {"setoption name MultiPV value 3", "info string set MultiPV to 3\n"},
        {"setoption name MultiPV value 0", "info string set MultiPV to 1\n"},
        {"setoption name MultiPV value 1000", "info string set MultiPV to 256\n"},
        {"setoption name  MultiPV  value  3 ", "info string set MultiPV to 3\n"},
        {"setoption name multipv value 3", "info string set MultiPV to 3\n"},
        {"setoption name MultiPVs value 3", "info string no option named MultiPVs\n"},
        {"setoption name SyzygyProbeLimit value 4", "info string set SyzygyProbeLimit to 4\n"},
        {"setoption name SyzygyProbeLimit value 9", "info string set SyzygyProbeLimit to 7\n"},
        {"setoption name SyzygyProbeLimit value -1", "info string set SyzygyProbeLimit to 0\n"},
        {"setoption name Syzygy50MoveRule value false", "info string set Syzygy50MoveRule to false\n"},
        {"setoption name syzygy50moverule value TRUE", "info string set Syzygy50MoveRule to true\n"},
        {"setoption name Syzygy50MoveRule value 0", "info string Syzygy50MoveRule takes true or false, not 0\n"},
        {"setoption name UCI_ShowWDL value true", "info string set UCI_ShowWDL to true\n"},
        {"setoption name uci_showwdl value False", "info string set UCI_ShowWDL to false\n"},
        {"setoption name UCI_LimitStrength value true", "info string set UCI_LimitStrength to true\n"},
        {"setoption name UCI_Elo value 1800", "info string set UCI_Elo to 1800\n"},
        {"setoption name UCI_Elo value 100", "info string set UCI_Elo to 1400\n"},
        {"setoption name UCI_Elo value 3500", "info string set UCI_Elo to 2650\n"},
        // No value for a string option is the empty one.
        {"setoption name SyzygyPath", "info string set SyzygyPath to \n"},
        {"setoption name EvalFile value", "info string set EvalFile to \n"},
        {"setoption name Clear Hash", ""},
        {"setoption name clear hash value now", ""},
        {"setoption name Clear", "info string no option named Clear\n"},
        {"setoption name", "info string setoption needs name <option>\n"},
        {"setoption", "info string setoption needs name <option>\n"},
    };
    // Each row has a run of its own, so no value set by one row reaches the next.
    for (const Case& c : cases) EXPECT_EQ(engineOutput(std::string(c.line) + "\n"), c.reply) << c.line;
}

// At the end of the input a search with limits runs to them, an infinite or ponder search is
// stopped, and either way its bestmove comes before the program ends; quit ends it at once.
TEST(CommandLoop, TheEndOfTheInputAnswersTheRunningSearch) {
    struct Case {
        const char* input;
        bool answered;
    };
    // The infinite and ponder rows have no limit that would end them, so their answer depends on
    // the stop at the end of the input. The searchmoves row leaves a single root move and must
    // still answer.
    const Case cases[] = {
        {"position startpos\ngo infinite\n", true},
        {"position startpos\ngo ponder wtime 60000 btime 60000\n", true},
        {"position startpos\ngo infinite searchmoves a2a3\n", true},
        {"position startpos\ngo depth 7\n", true},
        {"position startpos\ngo infinite\nquit\n", false},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::vector<std::string> lines = splitLines(engineOutput(c.input, &status));
        EXPECT_EQ(status, 0) << c.input;
        int answers = 0;
        // rfind from position 0 can match only at the start of the line, so this adds 1 for a line
        // that begins with the word and 0 for another.
        for (const std::string& line : lines) answers += line.rfind("bestmove ", 0) == 0;
        // Exactly one answer: the stop at the end of the input must not bring a second bestmove.
        EXPECT_EQ(answers, c.answered ? 1 : 0) << c.input;
        if (c.answered) {
            EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << c.input << ": the answer comes last";
        }
    }
    // The search with a depth limit reached it.
    std::string out = engineOutput("position startpos\ngo depth 7\n");
    // The space after the 7 ends the number, so a depth such as 70 would not match.
    EXPECT_NE(out.find("info depth 7 "), std::string::npos) << out;
}

// "bestmove <move>", then " ponder <move>" when there is one, and nothing after.
TEST(CommandLoop, TheBestmoveLineEndsWithItsLastMove) {
    // A mate in one: the line of the search is the mating move alone.
    std::vector<std::string> lines = splitLines(engineOutput("position fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1\ngo depth 8\n"));
    // An assertion that ends the test, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // The rook checks along the eighth rank and the king on g6 guards g7 and h7, so Black has no
    // reply and there is no move to ponder.
    EXPECT_EQ(lines.back(), "bestmove a1a8");
    lines = splitLines(engineOutput("position startpos\ngo depth 5\n"));
    ASSERT_FALSE(lines.empty());
    const std::string& answer = lines.back();
    // The search chooses the moves, so only the length is fixed: 25 characters with two moves of
    // four characters each. Text after the second move would make it longer.
    EXPECT_EQ(answer.size(), std::string("bestmove e2e4 ponder e7e5").size()) << answer;
    // Nine characters for "bestmove " and four for the move put the ponder part at 13.
    EXPECT_EQ(answer.find(" ponder "), 13u) << answer;
}

TEST(CommandLoop, PrintShowsThePosition) {
    std::string out = engineOutput("position startpos moves e2e4 e7e5\nprint\n");
    // Four empty cells come before the piece, which puts it on the e file; in the diagram White's
    // pawn carries a star and Black's does not.
    EXPECT_NE(out.find("   5 |    |    |    |    |  p |    |    |    |"), std::string::npos) << out;
    EXPECT_NE(out.find("   4 |    |    |    |    | *P |    |    |    |"), std::string::npos) << out;
    // The FEN has a line of its own with a blank line after it. Its en passant field is "-"
    // although e7e5 was a double step, which no white pawn here could capture.
    EXPECT_NE(out.find("\nrnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\n\n"), std::string::npos);
    EXPECT_EQ(fenAfter("printx\n").substr(0, 8), "rnbqkbnr");
}

}  // namespace
