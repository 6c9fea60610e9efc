#include "uci/go_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "moves/movegen.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/signals.h"
#include "uci/command_loop.h"
#include "uci/line_words.h"

PlatformMutex READYLOCK = PLATFORM_MUTEX_INITIALIZER;

namespace {

struct GoValues {
    int wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = -1, depth = 0, movetime = 0, mate = 0;
    long long nodes = 0;
    int infinite = 0, ponder = 0;
};

// A keyword whose number is missing at the end of the line reads as 0.
long long nextNumber(const char*& cursor) {
    Token token = nextToken(cursor);
    return token.length ? readWideNumber(token.text) : 0;
}

int nextInt(const char*& cursor) {
    Token token = nextToken(cursor);
    return token.length ? readNumber(token.text) : 0;
}

struct NumberKeyword {
    const char* name;
    int GoValues::*field;
};

constexpr NumberKeyword NumberKeywords[] = {
    {"wtime", &GoValues::wtime},         {"btime", &GoValues::btime}, {"winc", &GoValues::winc},
    {"binc", &GoValues::binc},           {"movestogo", &GoValues::movestogo},
    {"depth", &GoValues::depth},         {"movetime", &GoValues::movetime},
    {"mate", &GoValues::mate},
};

// Every word with a meaning of its own on a go line; one of them ends a searchmoves list.
bool isGoKeyword(Token token) {
    for (const NumberKeyword& keyword : NumberKeywords)
        if (tokenIs(token, keyword.name)) return true;
    return tokenIs(token, "nodes") || tokenIs(token, "infinite") || tokenIs(token, "ponder") ||
           tokenIs(token, "searchmoves");
}

GoValues readGoValues(const char* line) {
    GoValues values;
    const char* cursor = line;
    nextToken(cursor);  // the word go
    for (Token token = nextToken(cursor); token.length; token = nextToken(cursor)) {
        bool matched = false;
        for (const NumberKeyword& keyword : NumberKeywords) {
            if (tokenIs(token, keyword.name)) {
                values.*keyword.field = nextInt(cursor);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (tokenIs(token, "nodes")) values.nodes = nextNumber(cursor);
        else if (tokenIs(token, "infinite")) values.infinite = 1;
        else if (tokenIs(token, "ponder")) values.ponder = 1;
        // Anything else (the moves of searchmoves among them) is passed over.
    }
    return values;
}

// Whether the request's answer may go out: no pondering, and for an infinite search a "stop".
// "ponderhit" and "stop" announce their changes of these flags.
bool answerIsReleased(const void* record) {
    const GoRequest& request = *static_cast<const GoRequest*>(record);
    return !IS_PONDERING.load() && (!request.limits.isInfinite || request.stopRequested.load());
}

// Adds the legal move written as `token` to the restricted root, once; other words are skipped.
void addRootMove(Board& scratch, Token token, SearchLimits& limits) {
    char text[6];
    if (token.length < 4 || token.length > 5) return;
    std::memcpy(text, token.text, token.length);
    text[token.length] = '\0';
    Move move = legalMoveFromText(scratch, text);
    if (move == MOVE_NONE) return;
    Move* end = limits.rootMoves + limits.rootMoveCount;
    if (std::find(limits.rootMoves, end, move) == end) limits.rootMoves[limits.rootMoveCount++] = move;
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
    // Zero or fewer nodes or moves to mate set no limit, as depth 0 sets none.
    limits.nodeLimit = values.nodes > 0 ? static_cast<uint64_t>(values.nodes) : 0;
    limits.mateLimit = values.mate > 0 ? values.mate : 0;
    limits.useTimeManager = values.movetime == 0 && values.depth == 0 && !values.infinite &&
                            limits.nodeLimit == 0 && limits.mateLimit == 0;
    ponder = values.ponder;
}

void readSearchMoves(const char* line, const Board& position, SearchLimits& limits) {
    limits.rootMoveCount = 0;
    Board scratch = position;
    const char* cursor = line;
    nextToken(cursor);  // the word go
    bool inList = false;
    for (Token token = nextToken(cursor); token.length; token = nextToken(cursor)) {
        if (isGoKeyword(token)) inList = tokenIs(token, "searchmoves");
        else if (inList) addRootMove(scratch, token, limits);
    }
}

void prepareGoRequest(GoRequest& request, const char* line, const Board& position, const EngineSettings& settings,
                      SearchThread* threads) {
    request.limits = SearchLimits{};
    request.limits.startTime = static_cast<double>(tickCount());
    parseGoCommand(line, position.sideToMove, request.limits, request.ponder);
    readSearchMoves(line, position, request.limits);
    request.board = position;
    request.settings = settings;
    request.threads = threads;
    request.stopRequested.store(0);

    Board scratch = position;
    Move legal[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(scratch, legal, count);
    if (request.limits.rootMoveCount) count = request.limits.rootMoveCount;
    request.limits.multiPV = settings.multiPV >= count ? count : settings.multiPV;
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
    getBestMove(request->threads, request->board, request->limits, request->settings, &best, &ponder);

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
