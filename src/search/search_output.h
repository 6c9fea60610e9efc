// What a search reports while it runs, and the printer that its caller hands it in the settings
// record: the UCI layer writes the reports as info lines.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "moves/move.h"

struct EngineSettings;

// One principal variation after its search at a depth; its score as the window (alpha, beta)
// saw it.
struct LineReport {
    int depth;
    int seldepth;
    int multiPV;  // the line's number, from 1
    int value, alpha, beta;
    int time;  // milliseconds since the go command arrived
    uint64_t nodes;
    uint64_t tbhits;
    int hashfull;
    const Move* pv;
    int pvLength;
    const Board* root;
    // At a root the tables rank, the tables' result for the line's move: a signed distance in
    // plies, positive for a win, negative for a loss, 0 for a draw (tablebaseOutcome).
    bool tablebaseRanked;
    int tablebaseOutcome;
};

struct SearchOutput {
    void (*line)(const LineReport& report, const EngineSettings& settings);
    // The root move being searched, numbered from 1 among the moves of its line.
    void (*currentMove)(int depth, Move move, int number, const Board& root);
    // The move that the tablebases decided at the root, with the score they give it.
    void (*tablebaseMove)(Move move, int score, const Board& root, const EngineSettings& settings);
    // A root without a legal move: the side to move is mated, else stalemated.
    void (*finishedGame)(bool mated);
};
