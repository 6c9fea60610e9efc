// The info lines of the search: formatted from the search's reports and written to standard output.
#include "uci/info_lines.h"

#include <algorithm>
#include <cstdio>

#include "search/node_steps.h"
#include "search/settings.h"

namespace {

// A value outside the window is shown as the bound it proved.
int shownScore(int value, int alpha, int beta) { return std::clamp(value, alpha, beta); }

// The score of a line at a root the tables rank: a mate the search proved, else the tables'
// result for the line's move, exact whatever window the search saw.
bool formatTablebaseLine(const LineReport& report, const EngineSettings& settings, char* score, char* wdl) {
    const int s = shownScore(report.value, report.alpha, report.beta);
    if (!report.tablebaseRanked || s > MATE_LIMIT || s < -MATE_LIMIT) return false;
    const int outcome = report.tablebaseOutcome;
    const int shown = outcome > 0 ? TB_WIN_SHOWN - outcome : outcome < 0 ? -TB_WIN_SHOWN - outcome : 0;
    std::snprintf(score, 40, "cp %d ", shown);
    formatWDL(outcome > 0 ? WDL{1000, 0, 0} : outcome < 0 ? WDL{0, 0, 1000} : WDL_PROVEN_DRAW, settings.showWDL, wdl);
    return true;
}

void printLine(const LineReport& report, const EngineSettings& settings) {
    char score[40], wdl[24];
    if (!formatTablebaseLine(report, settings, score, wdl)) {
        formatScore(report.value, report.alpha, report.beta, score);
        formatWDL(wdlOfScore(shownScore(report.value, report.alpha, report.beta), *report.root), settings.showWDL,
                  wdl);
    }
    // The speed is figured in 32 bits, as the line has always shown it.
    uint32_t perMillisecond =
        static_cast<uint32_t>(report.nodes / static_cast<uint64_t>(static_cast<int64_t>(report.time) + 1));
    int nps = static_cast<int>(perMillisecond * 1000u);

    char line[MAX_PLY * 6 + 256];
    int length = std::snprintf(line, sizeof line,
                               "info depth %d seldepth %d multipv %d score %s%stime %d nodes %llu nps %d "
                               "tbhits %llu hashfull %d pv ",
                               report.depth, report.seldepth, report.multiPV, score, wdl, report.time,
                               static_cast<unsigned long long>(report.nodes), nps,
                               static_cast<unsigned long long>(report.tbhits), report.hashfull);
    for (int i = 0; i < report.pvLength && length < static_cast<int>(sizeof line) - 8; i++) {
        moveToString(report.pv[i], line + length, report.root->isChess960);
        while (line[length]) length++;
        line[length++] = ' ';
    }
    line[length++] = '\n';
    line[length] = '\0';
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void printCurrentMove(int depth, Move move, int number, const Board& root) {
    char text[6];
    moveToString(move, text, root.isChess960);
    std::printf("info depth %d currmove %s currmovenumber %d\n", depth, text, number);
    std::fflush(stdout);
}

void printTablebaseMove(Move move, int score, const Board& root, const EngineSettings& settings) {
    char text[8], wdl[24];
    moveToString(move, text, root.isChess960);
    formatWDL(score == 0 ? WDL_PROVEN_DRAW : wdlOfScore(score, root), settings.showWDL, wdl);
    std::printf("info depth %d seldepth %d multipv 1 score cp %d %stime 0 nodes 0 tbhits 1 nps 0 hashfull %d pv %s\n",
                127, 127, score, wdl, 0, text);
    std::fflush(stdout);
}

void printFinishedGame(bool mated) {
    std::printf("info depth 0 score %s\n", mated ? "mate 0" : "cp 0");
    std::fflush(stdout);
}

}  // namespace

const SearchOutput UciSearchOutput = {printLine, printCurrentMove, printTablebaseMove, printFinishedGame};

void formatScore(int value, int alpha, int beta, char* out) {
    int s = shownScore(value, alpha, beta);
    const char* bound = s >= beta ? " lowerbound " : s <= alpha ? " upperbound " : " ";
    if (s > MATE_LIMIT || s < -MATE_LIMIT) std::snprintf(out, 40, "mate %d%s", mateInMoves(s), bound);
    else std::snprintf(out, 40, "cp %d%s", centipawnsShown(s), bound);
}

int centipawnsShown(int value) {
    // Beyond every static evaluation only tablebase results remain, tablebaseWinIn(n) for a win
    // n plies from the root.
    if (value > STATIC_EVAL_LIMIT) return TB_WIN_SHOWN - (MATE_LIMIT - value);
    if (value < -STATIC_EVAL_LIMIT) return -TB_WIN_SHOWN + (MATE_LIMIT + value);
    return value;
}

void formatWDL(const WDL& wdl, bool shown, char* out) {
    out[0] = '\0';
    if (shown) std::snprintf(out, 24, "wdl %d %d %d ", wdl.win, wdl.draw, wdl.loss);
}
