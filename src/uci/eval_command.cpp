// The eval command's table, printed from the evaluation's own account of a position.
#include "uci/eval_command.h"

#include <cstdio>

#include "eval/eval_tables.h"
#include "eval/eval_trace.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"

namespace {

struct TermRow {
    EvalTerm term;
    const char* label;
};

// Rows print in this order. Each carries its own term index, so the order here need not follow the
// enumeration.
constexpr TermRow TermRows[] = {
    {TERM_PAWNS, "Pawn structure"}, {TERM_PASSED_PAWNS, "Passed pawns"}, {TERM_KNIGHTS, "Knights"},
    {TERM_BISHOPS, "Bishops"},      {TERM_ROOKS, "Rooks"},               {TERM_QUEENS, "Queens"},
    {TERM_KING, "King safety"},     {TERM_KING_SHELTER, "King shelter"}, {TERM_THREATS, "Threats"},
};

// One column pair: a packed score, or blanks where a term has no share of its own.
void printPair(const PackedScore* score) {
    // Both branches print 16 characters, which keeps the columns aligned as long as each number
    // fits in six.
    if (score) std::printf(" | %6d %6d", midgameOf(*score), endgameOf(*score));
    else std::printf(" |      -      -");
}

void printRow(const char* label, const PackedScore* white, const PackedScore* black, PackedScore total) {
    std::printf("%-22s", label);
    printPair(white);
    printPair(black);
    printPair(&total);
    std::printf("\n");
}

}  // namespace

void evalCommand(const Board& position, const EngineSettings& settings) {
    EvalTrace trace;
    if (!traceEvaluation(position, trace)) {
        std::printf("info string could not allocate the evaluation's scratch table\n");
        return;
    }
    std::printf("%-22s |     White     |     Black     |     Total\n", "Term");
    std::printf("%-22s |     mg     eg |     mg     eg |     mg     eg\n", "");
    printRow("Material and squares", nullptr, nullptr, trace.psqt);
    for (const TermRow& row : TermRows) {
        const PackedScore* pair = trace.terms[row.term];
        // The pair is indexed by colour and each share counts in its own colour's favour, so the
        // total is White's minus Black's: 30 and 45 give -15.
        printRow(row.label, &pair[WHITE], &pair[BLACK], pair[WHITE] - pair[BLACK]);
    }
    printRow("Sum", nullptr, nullptr, trace.total);
    // Complexity is one number without a share per colour, so it is packed beside a zero and shown
    // in the Total column alone.
    printRow("Complexity", nullptr, nullptr, packScore(0, trace.taper.complexity));

    const TaperSteps& taper = trace.taper;
    // The two weights add up to 256: phase 64 prints midgame weight 192 and endgame weight 64.
    std::printf("Phase %d of 256 (midgame weight %d, endgame weight %d)\n", taper.phase, 256 - taper.phase,
                taper.phase);
    std::printf("Endgame scale %d of %d\n", taper.scale, ScaleFull);
    std::printf("Blend %d\n", taper.blended);
    std::printf("Tempo %d for the side to move\n", TempoBonus);
    // trace.value is seen from the side to move, so with Black to move a value of 30 prints as -30
    // from White's view.
    int whiteView = position.sideToMove == WHITE ? trace.value : -trace.value;
    std::printf("Evaluation %d from White's view, %d for the side to move\n", whiteView, trace.value);

    // The network's verdict beside it, whichever of the two the search uses.
    if (!netIsLoaded()) {
        std::printf("Network: no net could be read (the search uses the evaluation above)\n");
        return;
    }
    // Reached only with a loaded net, which is evaluated even when the settings choose the other
    // evaluation. Its sign is turned for White's view in the same way as above.
    int net = evaluateWithNet(position);
    std::printf("Network %d from White's view, %d for the side to move (%s)\n",
                position.sideToMove == WHITE ? net : -net, net,
                settings.useNNUE ? "the search uses the network" : "the search uses the evaluation above");
}
