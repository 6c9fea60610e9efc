#include "uci/go_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "moves/movegen.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/signals.h"
#include "uci/answers.h"
#include "uci/command_loop.h"
#include "uci/line_words.h"

PlatformMutex READYLOCK = PLATFORM_MUTEX_INITIALIZER;

namespace {

struct GoValues {
    long long wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = -1, depth = 0, movetime = 0, mate = 0;
    long long nodes = 0;
    int infinite = 0, ponder = 0;
};

struct NumberKeyword {
    const char* name;
    const char* subject;  // how an answer names it
    long long GoValues::*field;
    long long least;  // the clocks may run below zero; a fixed limit must be one
};

constexpr NumberKeyword NumberKeywords[] = {
    {"wtime", "go wtime", &GoValues::wtime, ANY_NUMBER},
    {"btime", "go btime", &GoValues::btime, ANY_NUMBER},
    {"winc", "go winc", &GoValues::winc, ANY_NUMBER},
    {"binc", "go binc", &GoValues::binc, ANY_NUMBER},
    {"movestogo", "go movestogo", &GoValues::movestogo, ANY_NUMBER},
    {"depth", "go depth", &GoValues::depth, 1},
    {"movetime", "go movetime", &GoValues::movetime, 1},
    {"nodes", "go nodes", &GoValues::nodes, 1},
    {"mate", "go mate", &GoValues::mate, 1},
};

// Every word with a meaning of its own on a go line; one of them ends a searchmoves list.
bool isGoKeyword(Token token) {
    for (const NumberKeyword& keyword : NumberKeywords)
        if (tokenIs(token, keyword.name)) return true;
    return tokenIs(token, "infinite") || tokenIs(token, "ponder") || tokenIs(token, "searchmoves");
}

// The number after a keyword. A keyword in its place is no number: the number is missing, and the
// keyword is read as one.
void readKeywordNumber(const NumberKeyword& keyword, const char*& cursor, GoValues& values) {
    const char* before = cursor;
    Token word = nextToken(cursor);
    if (isGoKeyword(word)) {
        cursor = before;
        word.length = 0;
    }
    long long number = 0;
    if (readNumberWord(keyword.subject, word, keyword.least, number)) values.*keyword.field = number;
}

const NumberKeyword* numberKeyword(Token token) {
    for (const NumberKeyword& keyword : NumberKeywords)
        if (tokenIs(token, keyword.name)) return &keyword;
    return nullptr;
}

// The values of a go line. A word the line cannot use is named and passed over; the moves of a
// searchmoves list are judged by readSearchMoves.
GoValues readGoValues(const char* line) {
    GoValues values;
    const char* cursor = line;
    nextToken(cursor);  // the word go
    bool inMoveList = false;
    for (Token token = nextToken(cursor); token.length; token = nextToken(cursor)) {
        if (isGoKeyword(token)) inMoveList = false;
        if (const NumberKeyword* keyword = numberKeyword(token)) readKeywordNumber(*keyword, cursor, values);
        else if (tokenIs(token, "infinite")) values.infinite = 1;
        else if (tokenIs(token, "ponder")) values.ponder = 1;
        else if (tokenIs(token, "searchmoves")) inMoveList = true;
        else if (!inMoveList) answerNotTaken("go", token);
    }
    return values;
}

// Whether the request's answer may go out: no pondering, and for an infinite search a "stop".
// "ponderhit" and "stop" announce their changes of these flags.
bool answerIsReleased(const void* record) {
    const GoRequest& request = *static_cast<const GoRequest*>(record);
    return !IS_PONDERING.load() && (!request.limits.isInfinite || request.stopRequested.load());
}

// Adds the legal move written as `token` to the restricted root, once; any other word is named and
// passed over.
void addRootMove(Board& scratch, Token token, SearchLimits& limits) {
    Move move = legalMoveOfToken(scratch, token);
    if (move == MOVE_NONE) {
        answerWord("go searchmoves: ", token, " is not a legal move");
        return;
    }
    Move* end = limits.rootMoves + limits.rootMoveCount;
    if (std::find(limits.rootMoves, end, move) == end) limits.rootMoves[limits.rootMoveCount++] = move;
}

}  // namespace

void parseGoCommand(const char* line, int sideToMove, SearchLimits& limits, int& ponder) {
    GoValues values = readGoValues(line);
    bool white = sideToMove == WHITE;
    limits.clockTime = saturatedInt(white ? values.wtime : values.btime);
    limits.clockIncrement = saturatedInt(white ? values.winc : values.binc);
    limits.movesToGo = saturatedInt(values.movestogo);
    limits.moveTime = saturatedInt(values.movetime);
    limits.isInfinite = values.infinite;
    // A fixed limit is read only when positive: 0 stands for none.
    limits.hasMoveTime = values.movetime != 0;
    limits.hasDepthLimit = values.depth != 0;
    limits.depthLimit = saturatedInt(values.depth);
    limits.nodeLimit = static_cast<uint64_t>(values.nodes);
    limits.mateLimit = saturatedInt(values.mate);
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
    int length = std::snprintf(out, 32, "bestmove %s", bestText);
    if (ponder != MOVE_NONE) {
        moveToString(ponder, ponderText, chess960);
        std::snprintf(out + length, 32 - length, " ponder %s", ponderText);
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
