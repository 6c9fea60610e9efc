// The eval command on the real program: its table on a few positions, the same account with the
// colours exchanged for a mirrored position, and no effect on the position or a running search.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "loop_end_to_end.h"

namespace {

// The order matters: the start-position test compares the labels it reads with this list one by
// one, and readEval takes its length as the number of rows in a full table. A row added to the
// printed table needs its entry here.
const char* const TermLabels[] = {"Material and squares", "Pawn structure", "Passed pawns", "Knights",
                                  "Bishops",              "Rooks",          "Queens",       "King safety",
                                  "King shelter",         "Threats",        "Sum",          "Complexity"};

// The columns of one row: white, black and total, midgame then endgame; "-" reads as absent.
struct Row {
    // Indexes 0 and 1 are White's midgame and endgame shares, 2 and 3 Black's, 4 and 5 the totals.
    std::vector<std::string> cells;
};

struct EvalOutput {
    std::vector<std::string> labels;   // of the term rows, in order
    // The map sorts by label and keeps the last row of a repeated one, so the printed order is
    // held in labels.
    std::map<std::string, Row> rows;
    std::string phase, scale;          // their lines as printed
    int blend = 0, whiteView = 0, sideToMove = 0;
    int netWhiteView = 0, netSideToMove = 0;
    std::string netUse;  // what the network line says of the search
    bool complete = false, sawNet = false;
};

// Sorts each line by its opening words and skips other output. Numbers that never appear stay 0,
// so check complete before comparing them.
EvalOutput readEval(const std::string& text) {
    EvalOutput out;
    bool sawTotal = false;
    for (const std::string& line : splitLines(text)) {
        size_t bar = line.find(" | ");
        // Leaves out the header row, which begins with Term, and lines that begin with a space.
        // The bar is looked for first, so line[0] is never read from an empty line.
        if (bar != std::string::npos && line.rfind("Term", 0) != 0 && line[0] != ' ') {
            std::string label = line.substr(0, bar);
            while (!label.empty() && label.back() == ' ') label.pop_back();
            // The rest starts at the bar, as in " | 12 -3 | 4"; splitting on blanks makes each bar
            // a word of its own, which the loop drops, leaving 12, -3 and 4.
            std::istringstream cells(line.substr(bar));
            Row row;
            for (std::string cell; cells >> cell;)
                if (cell != "|") row.cells.push_back(cell);
            out.labels.push_back(label);
            out.rows[label] = row;
        } else if (line.rfind("Phase ", 0) == 0) {
            out.phase = line;
        } else if (line.rfind("Endgame scale ", 0) == 0) {
            out.scale = line;
        } else if (line.rfind("Blend ", 0) == 0) {
            out.blend = std::stoi(line.substr(6));
        } else if (line.rfind("Evaluation ", 0) == 0) {
            std::istringstream words(line.substr(11));
            std::string from, whites, view;
            // Three words stand between the two numbers and are read only to get past them. If the
            // printed wording gained or lost a word, the second number would not parse and would
            // be 0.
            words >> out.whiteView >> from >> whites >> view >> out.sideToMove;
            sawTotal = true;
        } else if (line.rfind("Network ", 0) == 0) {
            std::istringstream words(line.substr(8));
            std::string from, whites, view;
            words >> out.netWhiteView >> from >> whites >> view >> out.netSideToMove;
            size_t open = line.find('(');
            out.netUse = open == std::string::npos ? "" : line.substr(open);
            out.sawNet = true;
        }
    }
    // Rows are counted by distinct label, so a label printed twice does not make up for one that
    // is absent.
    out.complete = sawTotal && out.sawNet && out.rows.size() == std::size(TermLabels);
    return out;
}

EvalOutput evalOf(const std::string& fen) { return readEval(engineOutput("position fen " + fen + "\neval\n")); }

TEST(EvalCommand, TableOnTheStartPosition) {
    std::string text = engineOutput("eval\n");
    EvalOutput out = readEval(text);
    ASSERT_TRUE(out.complete) << text;
    EXPECT_EQ(out.labels, std::vector<std::string>(std::begin(TermLabels), std::end(TermLabels)));
    for (const auto& [label, row] : out.rows) {
        ASSERT_EQ(row.cells.size(), 6u) << label;
        // Both sides alike: every total is zero, and each colour has the same share.
        EXPECT_EQ(row.cells[4], "0") << label;
        EXPECT_EQ(row.cells[5], "0") << label;
        EXPECT_EQ(row.cells[0], row.cells[2]) << label;
        EXPECT_EQ(row.cells[1], row.cells[3]) << label;
    }
    EXPECT_EQ(out.rows["Material and squares"].cells[0], "-");
    EXPECT_EQ(out.phase, "Phase 0 of 256 (midgame weight 256, endgame weight 0)");
    EXPECT_EQ(out.scale, "Endgame scale 128 of 128");
    EXPECT_EQ(out.blend, 0);
    // The tempo is all that is left, for the side to move.
    EXPECT_EQ(out.whiteView, 20);
    EXPECT_EQ(out.sideToMove, 20);
    EXPECT_NE(text.find("Tempo 20 for the side to move\n"), std::string::npos) << text;
}

TEST(EvalCommand, DrawishEndingAndBlackToMove) {
    // A lone bishop cannot win: the endgame share is gone, and black to move sees the tempo.
    EvalOutput out = evalOf("4k3/8/8/8/8/8/8/3BK3 b - - 0 1");
    ASSERT_TRUE(out.complete);
    EXPECT_EQ(out.scale, "Endgame scale 0 of 128");
    EXPECT_EQ(out.phase, "Phase 245 of 256 (midgame weight 11, endgame weight 245)");
    // The tempo goes to the side to move, here Black, so White's view loses 20: a blend of 5 would
    // print as -15 for White and 15 for Black.
    EXPECT_EQ(out.whiteView, out.blend - 20);
    EXPECT_EQ(out.sideToMove, -out.whiteView);
}

// Works on the printed text: "12" becomes "-12" and "-12" becomes "12". An absent cell and a zero
// stay as they are, since "-0" would not match a printed 0.
std::string negated(const std::string& cell) {
    if (cell == "-" || cell == "0") return cell;
    return cell[0] == '-' ? cell.substr(1) : "-" + cell;
}

TEST(EvalCommand, MirroredPositionsExchangeTheColours) {
    // The second FEN of a pair is the first with its ranks in reverse order, the case of the piece
    // letters exchanged and the other side to move. The counters differ in two of the pairs, so
    // the evaluation must not depend on them either.
    const char* const pairs[][2] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
         "rnb1k1nr/pppp1ppp/8/2b1p3/4P2q/2N2N2/PPPP1PPP/R1BQKB1R b KQkq - 0 1"},
        {"8/5pk1/6p1/1P5p/P6P/5KP1/8/8 b - - 0 1", "8/8/5kp1/p6p/1p5P/6P1/5PK1/8 w - - 0 1"},
        {"4kb2/p7/8/8/3B4/8/P7/4K3 w - - 0 1", "4k3/p7/8/3b4/8/8/P7/4KB2 b - - 0 1"},
        {"r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10",
         "r1bq1rk1/pp2bppp/2n1p2n/2p1P3/3p1P2/N1PP1N2/PP2B1PP/R1BQ1RK1 w - - 0 1"},
        {"2r3k1/5ppp/8/8/3n4/8/5PPP/1Q4K1 w - - 0 1", "1q4k1/5ppp/8/3N4/8/8/5PPP/2R3K1 b - - 0 1"},
    };
    for (const auto& pair : pairs) {
        EvalOutput a = evalOf(pair[0]), b = evalOf(pair[1]);
        ASSERT_TRUE(a.complete && b.complete) << pair[0];
        bool anyTerm = false;
        for (const char* label : TermLabels) {
            const std::vector<std::string>& x = a.rows[label].cells;
            const std::vector<std::string>& y = b.rows[label].cells;
            ASSERT_EQ(x.size(), 6u);
            ASSERT_EQ(y.size(), 6u);
            EXPECT_EQ(x[0], y[2]) << pair[0] << ": " << label;
            EXPECT_EQ(x[1], y[3]) << pair[0] << ": " << label;
            EXPECT_EQ(x[2], y[0]) << pair[0] << ": " << label;
            EXPECT_EQ(x[3], y[1]) << pair[0] << ": " << label;
            EXPECT_EQ(x[4], negated(y[4])) << pair[0] << ": " << label;
            EXPECT_EQ(x[5], negated(y[5])) << pair[0] << ": " << label;
            // A table of zeros equals its own negation, so a pair has to show at least one total
            // other than 0.
            anyTerm |= x[4] != "0" || x[5] != "0";
        }
        EXPECT_TRUE(anyTerm) << pair[0] << ": a position with nothing to tell apart";
        EXPECT_EQ(a.phase, b.phase);
        EXPECT_EQ(a.scale, b.scale);
        EXPECT_EQ(a.blend, -b.blend) << pair[0];
        EXPECT_EQ(a.whiteView, -b.whiteView) << pair[0];
        EXPECT_EQ(a.sideToMove, b.sideToMove) << pair[0];
        EXPECT_EQ(a.netWhiteView, -b.netWhiteView) << pair[0];
        EXPECT_EQ(a.netSideToMove, b.netSideToMove) << pair[0];
        // White is taken to be on move when both views of the evaluation agree; the network's two
        // views must then agree too, and otherwise be opposite. A first FEN with Black to move
        // therefore needs an evaluation other than 0.
        EXPECT_EQ(a.netSideToMove, a.sideToMove == a.whiteView ? a.netWhiteView : -a.netWhiteView) << pair[0];
    }
}

TEST(EvalCommand, NetworkLineSaysWhichEvaluationTheSearchUses) {
    EvalOutput off = readEval(engineOutput(
        "setoption name UseNNUE value false\nposition fen 2r3k1/5ppp/8/8/3n4/8/5PPP/1Q4K1 w - - 0 1\neval\n"));
    EvalOutput on = readEval(engineOutput(
        "setoption name UseNNUE value true\nposition fen 2r3k1/5ppp/8/8/3n4/8/5PPP/1Q4K1 w - - 0 1\neval\n"));
    ASSERT_TRUE(off.complete && on.complete);
    EXPECT_EQ(off.netUse, "(the search uses the evaluation above)");
    EXPECT_EQ(on.netUse, "(the search uses the network)");
    // Both figures are printed whichever one the search uses; the option changes the remark in
    // parentheses, not the numbers.
    EXPECT_EQ(off.netWhiteView, on.netWhiteView);
    EXPECT_EQ(off.whiteView, on.whiteView);
}

TEST(EvalCommand, LeavesThePositionAndARunningSearchAlone) {
    // The infinite search runs until stop, so eval arrives while it is under way; print comes last
    // to show the position left behind.
    std::string text = engineOutput("position startpos moves e2e4\ngo infinite\neval\nevalx\nstop\nprint\n");
    EXPECT_NE(text.find("Evaluation "), std::string::npos) << text;
    EXPECT_NE(text.find("bestmove "), std::string::npos) << text;
    EXPECT_EQ(printedFENs(text), std::vector<std::string>{"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"});
    // A word eval does not take is named, and the table follows.
    EXPECT_EQ(engineOutput("eval 3\n").rfind("info string eval does not take 3\nTerm ", 0), 0u);
}

}  // namespace
