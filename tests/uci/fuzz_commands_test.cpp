// Random and mutated command lines and FENs fed to the real program: it must keep answering, and
// every position it prints must be one it could set up again.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "board/board.h"
#include "support/test_data.h"
#include "support/test_random.h"
#include "loop_end_to_end.h"

namespace {

#if defined(MORVANE_SANITIZED)
// Feeds rounds of generated lines to one engine process, kept for the whole test, and checks that
// it still answers. Each line comes from randomLine, those that leftOut matches are dropped, and
// the rest are followed by perft 2, print and isready. The output up to readyok is searched for
// FENs, and boardFromFEN must accept each of them. The choices come from one TestRandom with a
// constant seed, so adding, removing or moving a random call changes the input from there on.
constexpr int ROUNDS = 1000;
#else
constexpr int ROUNDS = 3000;
#endif
constexpr int LINES_PER_ROUND = 16;

const std::string FEN_ALPHABET = "pnbrqkPNBRQK12345678/ -wbKQkqABCDEFGHabcdefgh0123456789x\t";

std::vector<std::string> fixtureFENs() {
    std::vector<std::string> fens;
    // A line without a ';' is kept whole, because find then gives npos and substr takes
    // everything.
    for (const std::string& line : readTestDataLines("perft.epd")) fens.push_back(line.substr(0, line.find(';')));
    // randomLine picks an index below the size of this list, so it must hold at least one FEN.
    if (fens.empty()) fens.push_back(START_FEN);
    return fens;
}

std::string mutate(std::string text, TestRandom& random) {
    int edits = 1 + random.below(4);
    // An erase or a resize to 0 can leave nothing, and the loop must then stop: an empty text has
    // no position to pick.
    for (int i = 0; i < edits && !text.empty(); i++) {
        size_t at = static_cast<size_t>(random.below(static_cast<int>(text.size())));
        switch (random.below(5)) {
            case 0: text[at] = random.pick(FEN_ALPHABET); break;
            case 1: text.erase(at, 1); break;
            case 2: text.insert(at, 1, random.pick(FEN_ALPHABET)); break;
            // Repeats one to eight characters in place, fewer near the end of the text: "abcd"
            // with at 1 and length 2 becomes "abcbcd".
            case 3: text.insert(at, text.substr(at, 1 + random.below(8))); break;
            default: text.resize(at); break;
        }
    }
    return text;
}

std::string randomMoveTokens(TestRandom& random) {
    std::string tokens;
    int count = random.below(12);
    // Each token brings its own leading space, so the result can follow the word "moves" directly.
    // The two squares are drawn separately and may be equal or form no legal move.
    for (int i = 0; i < count; i++) {
        tokens += ' ';
        tokens += static_cast<char>('a' + random.below(8));
        tokens += static_cast<char>('1' + random.below(8));
        tokens += static_cast<char>('a' + random.below(8));
        tokens += static_cast<char>('1' + random.below(8));
        if (random.below(6) == 0) tokens += random.pick("qrbnQx");
    }
    return tokens;
}

std::string randomBytes(TestRandom& random, int length) {
    std::string text;
    for (int i = 0; i < length; i++) {
        // Values run from 1 to 255, so no NUL appears, and a line feed becomes a space because it
        // would split the text into two commands.
        char c = static_cast<char>(1 + random.below(255));
        text += c == '\n' ? ' ' : c;
    }
    return text;
}

// Lines that could start a search, change the search options or ask for a deep count are left
// to the tests of those commands.
bool leftOut(const std::string& line) {
    size_t start = line.find_first_not_of("\r");
    std::string head = start == std::string::npos ? "" : line.substr(start);
    // Only the start is compared, so "goes" and "quitx" match as well, while a head shorter than
    // the prefix does not.
    for (const char* prefix : {"go", "setoption", "perft", "quit", "stop", "ponderhit", "ucinewgame"})
        if (head.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

std::string randomLine(TestRandom& random, const std::vector<std::string>& fens) {
    const std::string& fen = fens[random.below(static_cast<int>(fens.size()))];
    switch (random.below(12)) {
        case 0: return "position startpos moves" + randomMoveTokens(random);
        case 1: return "position fen " + mutate(fen, random) + (random.below(2) ? " moves" + randomMoveTokens(random) : "");
        case 2: return "position fen " + fen + " moves" + randomMoveTokens(random);
        case 3: return mutate("position fen " + fen + " moves e2e4 e7e5 g1f3", random);
        case 4: return "position" + mutate(" moves" + randomMoveTokens(random), random);
        case 5: return mutate("setoption name UCI_Chess960 value true", random);
        case 6: return randomBytes(random, 1 + random.below(80));
        case 7: return std::string("setoption name UCI_Chess960 value ") + (random.below(2) ? "true" : "false");
        case 8: return "position fen " + randomBytes(random, random.below(120));
        case 9: return std::string(8000 + random.below(400), random.pick("p/ 8x")) + mutate(fen, random);
        case 10: return mutate(random.below(2) ? "print" : "uci", random) + (random.below(3) ? "" : "\r");
        default: return "print";
    }
}

// Returns the FEN of the last position printed.
std::string checkPrintedPositions(const std::vector<std::string>& seen) {
    std::string all;
    for (const std::string& line : seen) all += line + "\n";
    std::string last;
    // A failure is only recorded here, since ASSERT macros need a function that returns void; the
    // caller stops on HasFailure. Without a printed FEN the result is an empty string.
    for (const std::string& fen : printedFENs(all)) {
        Board b;
        EXPECT_TRUE(boardFromFEN(b, fen.c_str(), 1)) << "printed a position it cannot hold: " << fen;
        last = fen;
    }
    return last;
}

TEST(FuzzCommands, SurvivesRandomAndMutatedInput) {
    std::vector<std::string> fens = fixtureFENs();
    TestRandom random{0xF0221234ull};
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    std::set<std::string> positionsSeen;
    int linesSent = 0;
    // The position is not reset between rounds, so a failure can depend on lines sent before the
    // round that reports it.
    for (int round = 0; round < ROUNDS; round++) {
        std::vector<std::string> sent;
        for (int i = 0; i < LINES_PER_ROUND; i++) {
            std::string line = randomLine(random, fens);
            if (leftOut(line)) continue;
            sent.push_back(line);
            ASSERT_TRUE(engine.send(line)) << "the engine stopped reading after: " << line;
        }
        // A small count on whatever position the round left, then the readiness check.
        ASSERT_TRUE(engine.send("perft 2"));
        ASSERT_TRUE(engine.send("print"));
        ASSERT_TRUE(engine.send("isready"));
        std::string reply;
        std::vector<std::string> seen;
        bool ready = engine.waitFor("readyok", reply, REPLY_TIMEOUT_MS, &seen);
        std::string lastLines;
        // Long lines are cut to 200 characters, since some of the generated ones exceed 8000.
        for (const std::string& line : sent) lastLines += "  " + line.substr(0, 200) + "\n";
        ASSERT_TRUE(ready) << "no readyok after round " << round << ":\n" << lastLines;
        std::string last = checkPrintedPositions(seen);
        ASSERT_FALSE(HasFailure()) << lastLines;
        positionsSeen.insert(last);
        linesSent += static_cast<int>(sent.size());
    }
    std::printf("fuzz: %d lines in %d rounds, %zu distinct final positions\n", linesSent, ROUNDS,
                positionsSeen.size());
    ASSERT_TRUE(engine.send("quit"));
    EXPECT_EQ(engine.waitExit(REPLY_TIMEOUT_MS), 0);
}

}  // namespace
