// The genfens command: its line, the book it reads and the openings it prints.
#include "uci/genfens_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "search/openings.h"
#include "uci/line_words.h"
#include "uci/search_commands.h"

namespace {

constexpr uint64_t MOST_OPENINGS = 1000000000;
// Draws for one opening before the command gives up on a book without a balanced position.
constexpr int OPENING_TRIES = 1000;
// The search that judges an opening: one thread, a table of its own, no clock.
constexpr uint64_t JUDGING_SOFT_NODES = 5000;
constexpr uint64_t JUDGING_HARD_NODES = 10000;
constexpr int JUDGING_HASH_MB = 16;

struct GenfensRequest {
    uint64_t count = 0;
    uint64_t seed = 0;
    std::string bookName;  // empty: random starts
    std::vector<std::string> book;
    int chess960 = 0;
    EngineSettings settings;  // the session's, for the judging searches
};

// A whole word of decimal digits whose value fits in 64 bits and is at most `most`.
bool readUnsigned(Token word, uint64_t most, uint64_t& value) {
    // This also catches a missing count or seed, since nextToken gives a word of length 0 at the
    // end of the line.
    if (word.length == 0) return false;
    value = 0;
    for (size_t i = 0; i < word.length; i++) {
        char c = word.text[i];
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // The test comes before the multiplication, so nothing overflows. With most at 1000000000
        // and value at 100000000, a digit 0 passes because the limit is 100000000, and a digit 1
        // fails because it drops to 99999999. most must be at least 9, or most - digit could wrap.
        if (value > (most - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// "None" in any case: random starts.
bool namesNoBook(const std::string& name) {
    static const char NONE[] = "none";
    if (name.size() != 4) return false;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so None, NONE and none all
    // match.
    for (size_t i = 0; i < 4; i++)
        if ((name[i] | 0x20) != NONE[i]) return false;
    return true;
}

// The book's positions, each as FEN text the engine accepts.
bool readBook(GenfensRequest& request) {
    std::FILE* file = std::fopen(request.bookName.c_str(), "rb");
    if (!file) {
        std::printf("info string no openings: cannot read the book %s\n", request.bookName.c_str());
        return false;
    }
    std::string line;
    // The end of the file is handled like a line feed, so a last line without one still counts;
    // the loop condition then ends the reading.
    for (int c = 0; c != EOF;) {
        c = std::fgetc(file);
        if (c != EOF && c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        std::string fen = fenOfBookLine(line);
        Board board;
        // Lines that are too short or that boardFromFEN refuses are skipped without a message;
        // only a book left with no position at all is an error.
        if (!fen.empty() && boardFromFEN(board, fen.c_str(), request.chess960)) request.book.push_back(fen);
        line.clear();
    }
    // The error flag has to be read before fclose, after which the stream may no longer be used.
    bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        std::printf("info string no openings: cannot read the book %s\n", request.bookName.c_str());
        return false;
    }
    if (request.book.empty()) {
        std::printf("info string no openings: the book %s holds no position%s\n", request.bookName.c_str(),
                    request.chess960 ? " of Chess960" : "");
        return false;
    }
    return true;
}

// Reads the line; false, having said why, when it asks for nothing that can be made.
bool readGenfensLine(const char* line, GenfensRequest& request) {
    const char* cursor = line;
    nextToken(cursor);
    Token count = nextToken(cursor);
    if (!readUnsigned(count, MOST_OPENINGS, request.count)) {
        std::printf("info string no openings: the count must be a number from 0 to %llu, as in "
                    "genfens 10 seed 1 book None\n",
                    static_cast<unsigned long long>(MOST_OPENINGS));
        return false;
    }
    // The book is optional, so bookNamed starts true and turns false only for a book word with
    // nothing after it. A repeated seed or book overrides the earlier one, and unknown words are
    // passed over.
    bool seeded = false, seedRead = false, bookNamed = true;
    for (Token word = nextToken(cursor); word.length; word = nextToken(cursor)) {
        if (tokenIs(word, "seed")) {
            seeded = true;
            seedRead = readUnsigned(nextToken(cursor), UINT64_MAX, request.seed);
        } else if (tokenIs(word, "book")) {
            Token name = nextToken(cursor);
            request.bookName.assign(name.text, name.length);
            bookNamed = name.length > 0;
        }
    }
    if (!seeded || !seedRead) {
        std::printf("info string no openings: the seed must be an unsigned 64-bit decimal, as in "
                    "genfens 10 seed 1 book None\n");
        return false;
    }
    if (!bookNamed) {
        std::printf("info string no openings: book needs a file of EPD lines or None, as in "
                    "genfens 10 seed 1 book None\n");
        return false;
    }
    // From here on an empty name means random starts. The book is read last, once the rest of the
    // line has been accepted.
    if (namesNoBook(request.bookName)) request.bookName.clear();
    return request.bookName.empty() || readBook(request);
}

void printOpenings(SearchThread* pool, void* record) {
    const GenfensRequest& request = *static_cast<const GenfensRequest*>(record);
    SearchLimits limits{};
    limits.multiPV = 1;
    limits.softNodeLimit = JUDGING_SOFT_NODES;
    limits.nodeLimit = JUDGING_HARD_NODES;
    limits.silent = 1;
    OpeningRules rules;
    rules.chess960Share = request.chess960 ? 1.0 : 0.0;
    if (!request.book.empty()) rules.book = &request.book;
    rules.bookChess960 = request.chess960;
    for (uint64_t index = 0; index < request.count; index++) {
        // Each opening draws from a generator made from the seed and its own index, so the number
        // of tries spent on one does not shift the random numbers of the next.
        XorShiftRandom random = gameRandom(request.seed, 0, index);
        Board board;
        // On failure index equals the number of openings already printed: giving up at index 7
        // with a count of 10 reports only 7 of 10.
        if (!chooseOpening(pool, limits, request.settings, rules, random, OPENING_TRIES, board)) {
            std::printf("info string only %llu of %llu openings: no balanced one in %d tries%s%s\n",
                        static_cast<unsigned long long>(index), static_cast<unsigned long long>(request.count),
                        OPENING_TRIES, request.book.empty() ? "" : " from the book ", request.bookName.c_str());
            break;
        }
        char fen[128];
        boardToFEN(board, fen);
        std::printf("info string genfens %s\n", fen);
        std::fflush(stdout);
    }
}

}  // namespace

std::string fenOfBookLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while ((start = line.find_first_not_of(" \t\r", start)) != std::string::npos) {
        // find_first_of gives npos when the field runs to the end of the line, and min turns that
        // into the line's length.
        size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end;
    }
    if (fields.size() < 4) return "";
    auto isCounter = [](const std::string& field) { return field.find_first_not_of("0123456789") == std::string::npos; };
    // Both counters must be plain digits: a line going on with "3 17" keeps them, while an EPD
    // operation such as "bm e4;" is dropped and 0 1 takes its place. The size is tested first,
    // since fields 4 and 5 may not exist.
    bool counters = fields.size() >= 6 && isCounter(fields[4]) && isCounter(fields[5]);
    return fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] +
           (counters ? " " + fields[4] + " " + fields[5] : " 0 1");
}

void genfensCommand(CommandLoop& loop, const char* line) {
    GenfensRequest request;
    request.chess960 = loop.settings.chess960;
    request.settings = loop.settings;
    if (!readGenfensLine(line, request)) return;
    // The request lives in this function's frame and is handed over by address. printOpenings
    // casts it back and lets its rules point at the book inside, so it must stay in place until
    // the openings are done.
    runOnOwnSearchState(loop, 1, JUDGING_HASH_MB, printOpenings, &request);
}
