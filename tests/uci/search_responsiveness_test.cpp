// The go command end to end on the real program: answers while a search runs, stop and quit,
// fixed move times and short clocks, pondering and infinite searches, and bad go lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

// Runs the engine as a child process, writes UCI lines to it and checks both the lines it prints
// and the wall time they take. Each test starts its own Engine, whose constructor completes an
// isready exchange, so start-up stays outside the measured intervals. Output is read in order and
// consumed: a bestmove taken by one wait is gone for the next. Many tests therefore close with
// bestMovesUntilReady, which turns a second, unwanted answer into a failure.
constexpr int GENEROUS_MS = 10000;
// The margins hold for the release build; the instrumented builds get more room.
#if defined(MORVANE_SANITIZED)
constexpr double SLOWDOWN = 4;
#else
constexpr double SLOWDOWN = 1;
#endif
// With a SLOWDOWN of 4 these grow to 80, 800 and 600 ms. Bounds written as plain numbers inside
// the tests are not scaled.
constexpr double ANSWER_MS = 20 * SLOWDOWN;
constexpr double QUIT_MS = 200 * SLOWDOWN;
constexpr double MOVETIME_LATE_MS = 150 * SLOWDOWN;
// A whole position command, not a bare FEN. The FEN starts at offset 13, the length of "position
// fen ", and BadGoLinesDoNotCrash relies on that offset.
const char* const MIDDLEGAME = "position fen r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";

struct Engine : EngineProcess {
    Engine() {
        send("isready");
        std::string line;
        // The result is stored because gtest's ASSERT macros cannot be used in a constructor. Each
        // test asserts it before sending anything.
        ready = waitFor("readyok", line, GENEROUS_MS);
    }
    bool ready = false;

    // Milliseconds until a line beginning with `prefix` arrives, or -1.
    double millisecondsUntil(const std::string& prefix, std::string* line = nullptr, int timeoutMs = GENEROUS_MS) {
        // The clock starts at this call, so the command being timed has to be sent immediately
        // before it.
        double start = steadyMilliseconds();
        std::string found;
        // Callers check for at least 0 as well as the upper bound, since -1 would pass the upper
        // bound alone.
        if (!waitFor(prefix, found, timeoutMs)) return -1;
        if (line) *line = found;
        return steadyMilliseconds() - start;
    }

    // Every bestmove line up to the readyok that answers a fresh isready.
    int bestMovesUntilReady(std::vector<std::string>* moves = nullptr) {
        // The readyok serves as a fence: it bounds the reading without a fixed delay.
        send("isready");
        int count = 0;
        std::string line;
        // The timeout applies to each line, not to the whole loop.
        while (readLine(line, GENEROUS_MS)) {
            if (line == "readyok") return count;
            if (line.rfind("bestmove", 0) == 0) {
                count++;
                if (moves) moves->push_back(line);
            }
        }
        // No readyok came. Callers expecting 0 fail on this as they do on a surplus bestmove.
        return -1;
    }

    // True when no bestmove line arrives for `ms` milliseconds.
    bool silentFor(int ms) {
        std::string line;
        // Success costs the full `ms`. A bestmove that breaks the silence is consumed here.
        return !waitFor("bestmove", line, ms);
    }
};

TEST(GoEndToEnd, IsReadyAndStopAnswerAtOnceDuringAnInfiniteSearch) {
    Engine engine;
    ASSERT_TRUE(engine.ready);
    engine.send(MIDDLEGAME);
    engine.send("go infinite");
    std::string line;
    // Proves the search is under way before any answer is timed. The trailing space keeps depth 30
    // and above from matching.
    ASSERT_TRUE(engine.waitFor("info depth 3 ", line, GENEROUS_MS));
    for (int i = 0; i < 3; i++) {
        engine.send("isready");
        double waited = engine.millisecondsUntil("readyok");
        EXPECT_GE(waited, 0);
        EXPECT_LE(waited, ANSWER_MS);
    }
    EXPECT_TRUE(engine.silentFor(300)) << "an infinite search answered before stop";
    engine.send("stop");
    std::string best;
    double waited = engine.millisecondsUntil("bestmove", &best);
    EXPECT_GE(waited, 0);
    EXPECT_LE(waited, ANSWER_MS);
    // A move from a square to itself is never legal, so this rejects a placeholder answer.
    EXPECT_NE(best, "bestmove a1a1");
    EXPECT_EQ(engine.bestMovesUntilReady(), 0);
}

TEST(GoEndToEnd, FixedMoveTimeIsKept) {
    Engine engine;
    ASSERT_TRUE(engine.ready);
    engine.send(MIDDLEGAME);
    double start = steadyMilliseconds();
    engine.send("go movetime 500");
    std::string line;
    ASSERT_TRUE(engine.waitFor("bestmove", line, GENEROUS_MS));
    double waited = steadyMilliseconds() - start;
    // Up to 50 ms early is accepted: 480 passes, while an answer after 100 ms fails.
    EXPECT_GE(waited, 450);
    EXPECT_LE(waited, 500 + MOVETIME_LATE_MS);
}

TEST(GoEndToEnd, ShortClockIsAnsweredInsideIt) {
    Engine engine;
    ASSERT_TRUE(engine.ready);
    engine.send("setoption name MoveOverhead value 10");
    std::string line;
    // Waiting for the confirmation puts the option in force before the first clock starts.
    ASSERT_TRUE(engine.waitFor("info string set MoveOverhead to 10", line, GENEROUS_MS));
    for (const char* go : {"go wtime 50 btime 50", "go btime 50 wtime 50 winc 0 binc 0"}) {
        engine.send(MIDDLEGAME);
        double start = steadyMilliseconds();
        engine.send(go);
        ASSERT_TRUE(engine.waitFor("bestmove", line, GENEROUS_MS)) << go;
        // 50 ms is the entire clock, so an answer at exactly 50 already fails.
        EXPECT_LT(steadyMilliseconds() - start, 50) << go;
    }
}

TEST(GoEndToEnd, QuitDuringASearchEndsTheProgram) {
    Engine engine;
    ASSERT_TRUE(engine.ready);
    engine.send("go infinite");
    std::string line;
    ASSERT_TRUE(engine.waitFor("info depth 2 ", line, GENEROUS_MS));
    double start = steadyMilliseconds();
    engine.send("quit");
    // The long wait separates two failures: an exit after 300 ms passes here and fails the QUIT_MS
    // check in a normal build.
    EXPECT_EQ(engine.waitExit(GENEROUS_MS), 0);
    EXPECT_LE(steadyMilliseconds() - start, QUIT_MS);
}

// Each sequence ends with exactly one bestmove line, and none before its releasing command.
struct PonderCase {
    const char* name;
    const char* position;
    const char* go;
    std::vector<const char*> commands;  // sent in turn after the go
    // Zero-based index into `commands`. It must be below their count, or the loop never waits for
    // the answer.
    size_t answeredBy;                  // the command that releases the bestmove line
};

TEST(GoEndToEnd, OneBestMoveForPonderAndInfiniteSequences) {
    // Black's king on h8 is not in check, but the queen covers g8, g7 and h7. The search has
    // nothing to do, yet must hold its answer until released.
    const char* const stalemate = "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
    const PonderCase cases[] = {
        {"ponder, ponderhit", "position startpos", "go ponder wtime 400 btime 400", {"ponderhit"}, 0},
        {"ponder, stop", "position startpos", "go ponder wtime 400 btime 400", {"stop"}, 0},
        {"ponder, ponderhit, stop", "position startpos", "go ponder wtime 100000 btime 100000",
         {"ponderhit", "stop"}, 1},
        {"ponder with a depth limit", "position startpos", "go ponder depth 2", {"ponderhit"}, 0},
        {"ponder without legal moves", stalemate, "go ponder wtime 1000 btime 1000", {"ponderhit"}, 0},
        {"infinite without legal moves", stalemate, "go infinite", {"stop"}, 0},
        {"infinite with a depth limit", "position startpos", "go infinite depth 2", {"stop"}, 0},
        {"infinite, ponderhit, stop", "position startpos", "go infinite", {"ponderhit", "stop"}, 1},
    };
    Engine engine;
    ASSERT_TRUE(engine.ready);
    for (const PonderCase& c : cases) {
        engine.send(c.position);
        engine.send(c.go);
        // For {"ponderhit", "stop"} with answeredBy 1: 300 ms of silence, ponderhit, 200 ms more
        // of silence, stop, then the bestmove. That case has a 100000 ms clock so that ponderhit
        // alone does not bring a quick answer.
        for (size_t i = 0; i < c.commands.size(); i++) {
            EXPECT_TRUE(engine.silentFor(i == 0 ? 300 : 200)) << c.name << ": answered before " << c.commands[i];
            engine.send(c.commands[i]);
            if (i == c.answeredBy) {
                std::string line;
                EXPECT_TRUE(engine.waitFor("bestmove", line, GENEROUS_MS)) << c.name;
                break;
            }
        }
        // The engine is shared by all cases, so a surplus answer has to be caught here before it
        // is taken for the next case's.
        EXPECT_EQ(engine.bestMovesUntilReady(), 0) << c.name;
    }
}

TEST(GoEndToEnd, StopRightAfterGoIsNotLost) {
    Engine engine;
    ASSERT_TRUE(engine.ready);
    for (const char* go : {"go infinite", "go ponder", "go ponder infinite"}) {
        for (int i = 0; i < 20; i++) {
            // One write carries all three commands, so stop can be waiting before the search has
            // properly begun. If it were lost, the search would run on and the wait below would
            // time out.
            engine.send(MIDDLEGAME + std::string("\n") + go + "\nstop");
            std::string line;
            ASSERT_TRUE(engine.waitFor("bestmove", line, 2000)) << go << " then stop, round " << i;
            EXPECT_NE(line, "bestmove a1a1") << go;
            // 0000 is UCI's null move. This position has legal moves, so even a search stopped at
            // once must name one.
            EXPECT_NE(line, "bestmove 0000") << go;
        }
        EXPECT_EQ(engine.bestMovesUntilReady(), 0) << go;
    }
}

TEST(GoEndToEnd, PonderhitRightAfterGoIsNotLost) {
    Engine engine;
    ASSERT_TRUE(engine.ready);
    for (int i = 0; i < 10; i++) {
        // A lost ponderhit would leave the engine pondering, with its 50 ms limit never applied,
        // and the 2000 ms wait would fail.
        engine.send(std::string(MIDDLEGAME) + "\ngo ponder movetime 50\nponderhit");
        std::string line;
        ASSERT_TRUE(engine.waitFor("bestmove", line, 2000)) << "round " << i;
    }
    EXPECT_EQ(engine.bestMovesUntilReady(), 0);
}

TEST(GoEndToEnd, SearchesEndedByTheirLimitsFollowEachOther) {
    Engine engine;
    ASSERT_TRUE(engine.ready);
    // The loop reads the next go while the previous go thread may still be finishing.
    std::string lines;
    for (int i = 0; i < 30; i++) lines += "position startpos moves e2e4\ngo depth 3\n";
    // The last newline is dropped because send is given its text without one throughout.
    lines.pop_back();
    engine.send(lines);
    int answers = 0;
    std::string line;
    while (answers < 30 && engine.waitFor("bestmove", line, GENEROUS_MS)) answers++;
    EXPECT_EQ(answers, 30);
    // The loop stops counting at 30, so a 31st answer shows up only here.
    EXPECT_EQ(engine.bestMovesUntilReady(), 0);
}

TEST(GoEndToEnd, BadGoLinesDoNotCrash) {
    const char* const lines[] = {
        "go wtime", "go movestogo", "go depth", "go depth -5", "go depth 0 movetime 30", "go depth 100000",
        "go movetime -1", "go wtime -1000 btime -1000", "go movestogo -3 wtime 1000", "go movestogo -6 wtime 100",
        "go movestogo -10 wtime 1000 btime 1000", "go depth abc", "go searchmoves", "go nodes", "gofoo",
        "go wtime 99999999999999999999 btime 99999999999999999999",
    };
    Engine engine;
    ASSERT_TRUE(engine.ready);
    for (const char* go : lines) {
        engine.send(MIDDLEGAME);
        engine.send(go);
        std::string line;
        // A search without a stop rule of its own is ended by stop.
        if (!engine.waitFor("bestmove", line, 500)) {
            engine.send("stop");
            EXPECT_TRUE(engine.waitFor("bestmove", line, GENEROUS_MS)) << go;
        }
        Board board;
        boardFromFEN(board, MIDDLEGAME + 13, 0);
        // The move text starts at 9, after "bestmove ". With a ponder move, the space at 13 gives
        // 4 characters; without one, find returns npos and substr runs to the end of the line.
        EXPECT_NE(legalMoveFromText(board, line.substr(9, line.find(' ', 9) - 9)), MOVE_NONE) << go << ": " << line;
    }
    // A single 5000-character word after a valid limit: the line must still be answered, and
    // without a stop.
    engine.send("go depth 2 " + std::string(5000, 'x'));
    std::string line;
    EXPECT_TRUE(engine.waitFor("bestmove", line, GENEROUS_MS));
    EXPECT_EQ(engine.bestMovesUntilReady(), 0);
}

TEST(GoEndToEnd, OptionsDuringASearchStopItFirst) {
    Engine engine;
    ASSERT_TRUE(engine.ready);
    const char* const commands[] = {"setoption name Hash value 8", "setoption name Threads value 2",
                                    "ucinewgame", "setoption name SyzygyPath value <empty>"};
    for (const char* command : commands) {
        engine.send("go infinite");
        std::string line;
        ASSERT_TRUE(engine.waitFor("info depth 2 ", line, GENEROUS_MS)) << command;
        engine.send(command);
        // No stop is sent, so the answer to an infinite search can only have been released by the
        // command itself.
        EXPECT_TRUE(engine.waitFor("bestmove", line, GENEROUS_MS)) << command;
        EXPECT_EQ(engine.bestMovesUntilReady(), 0) << command;
    }
}

}  // namespace
