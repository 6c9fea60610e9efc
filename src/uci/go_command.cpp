#include "uci/go_command.h"

#include <cstdio>
#include <cstring>

#include "moves/movegen.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/signals.h"
#include "uci/command_loop.h"

PlatformMutex READYLOCK = PLATFORM_MUTEX_INITIALIZER;

namespace {

constexpr int GO_LINE_SIZE = 512;

struct GoValues {
    int wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = -1, depth = 0, movetime = 0;
    int infinite = 0, ponder = 0;
};

// Splits off the next blank-separated token of `text` (modified in place); nullptr at the end.
char* nextToken(char*& text) {
    while (*text == ' ') text++;
    if (!*text) return nullptr;
    char* token = text;
    while (*text && *text != ' ') text++;
    if (*text) *text++ = '\0';
    return token;
}

// A keyword whose number is missing at the end of the line reads as 0.
int nextNumber(char*& text) {
    char* token = nextToken(text);
    return token ? readNumber(token) : 0;
}

GoValues readGoValues(const char* line) {
    char copy[GO_LINE_SIZE];
    std::snprintf(copy, sizeof copy, "%s", line);
    GoValues values;
    char* cursor = copy;
    nextToken(cursor);  // the word go
    struct NumberKeyword {
        const char* name;
        int GoValues::*field;
    };
    static constexpr NumberKeyword NumberKeywords[] = {
        {"wtime", &GoValues::wtime},         {"btime", &GoValues::btime}, {"winc", &GoValues::winc},
        {"binc", &GoValues::binc},           {"movestogo", &GoValues::movestogo},
        {"depth", &GoValues::depth},         {"movetime", &GoValues::movetime},
    };
    while (char* token = nextToken(cursor)) {
        bool matched = false;
        for (const NumberKeyword& keyword : NumberKeywords) {
            if (std::strcmp(token, keyword.name) == 0) {
                values.*keyword.field = nextNumber(cursor);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (std::strcmp(token, "infinite") == 0) values.infinite = 1;
        else if (std::strcmp(token, "ponder") == 0) values.ponder = 1;
        // Anything else (searchmoves, nodes, mate and their arguments) is passed over.
    }
    return values;
}

// Whether the request's answer may go out: no pondering, and for an infinite search a "stop".
// "ponderhit" and "stop" announce their changes of these flags.
bool answerIsReleased(const void* record) {
    const GoRequest& request = *static_cast<const GoRequest*>(record);
    return !IS_PONDERING.load() && (!request.limits.isInfinite || request.stopRequested.load());
}

}  // namespace

void parseGoCommand(const char* line, int sideToMove, SearchLimits& limits, int& ponder) {
    GoValues values = readGoValues(line);
    bool white = sideToMove == WHITE;
    limits.clockTime = white ? values.wtime : values.btime;
    limits.clockIncrement = white ? values.winc : values.binc;
    limits.movesToGo = values.movestogo;
    limits.moveTime = values.movetime;
    limits.isInfinite = values.infinite;
    limits.hasMoveTime = values.movetime != 0;
    limits.hasDepthLimit = values.depth != 0;
    limits.depthLimit = values.depth;
    limits.useTimeManager = values.movetime == 0 && values.depth == 0 && !values.infinite;
    ponder = values.ponder;
}

void prepareGoRequest(GoRequest& request, const char* line, const Board& position, int multiPV,
                      SearchThread* threads) {
    request.limits = SearchLimits{};
    request.limits.startTime = static_cast<double>(tickCount());
    parseGoCommand(line, position.sideToMove, request.limits, request.ponder);
    request.board = position;
    request.threads = threads;
    request.stopRequested.store(0);

    Board scratch = position;
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(scratch, legal, count);
    request.limits.multiPV = multiPV >= count ? count : multiPV;
}

void formatBestMove(Move best, Move ponder, int chess960, char* out) {
    char bestText[6] = "0000", ponderText[6];
    if (best != MOVE_NONE) moveToString(best, bestText, chess960);
    int length = std::snprintf(out, 32, "bestmove %s ", bestText);
    if (ponder != MOVE_NONE) {
        moveToString(ponder, ponderText, chess960);
        std::snprintf(out + length, 32 - length, "ponder %s", ponderText);
    }
}

int uciGo(GoRequest* request) {
    lockMutex(READYLOCK);
    Move best = MOVE_NONE, ponder = MOVE_NONE;
    getBestMove(request->threads, request->board, request->limits, &best, &ponder);

    // UCI allows no answer to a ponder search before "ponderhit" or "stop", nor to an infinite
    // search before "stop", even when the search itself has already ended.
    waitForSignals(answerIsReleased, request);

    char line[32];
    formatBestMove(best, ponder, request->board.isChess960, line);
    std::printf("%s\n", line);
    std::fflush(stdout);
    unlockMutex(READYLOCK);
    return 0;
}
