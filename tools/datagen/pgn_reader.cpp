// Reading PGN games: a byte reader with a short lookahead, the tag section, and the move text
// with its comments, variations and marks.
#include "datagen/pgn_reader.h"

#include <cstring>

namespace {

constexpr size_t BUFFER_SIZE = 1 << 16;
constexpr size_t LOOKAHEAD = 64;           // enough to tell a tag pair at the start of a line
constexpr size_t TAG_NAME_LIMIT = 40;      // the lookahead holds '[', the name, blanks and '"'
constexpr size_t TAG_VALUE_LIMIT = 255;    // longer values are not what the import reads
constexpr size_t COMMENT_TEXT_LIMIT = 255;  // a score stands at the start of its comment
constexpr size_t SYMBOL_LIMIT = 31;

// Makes `count` bytes readable unless the input ends first; returns how many are.
size_t fill(PgnReader& r, size_t count) {
    if (r.end - r.begin >= count) return r.end - r.begin;
    std::memmove(r.buffer.data(), r.buffer.data() + r.begin, r.end - r.begin);
    r.end -= r.begin;
    r.begin = 0;
    while (r.end < count && !r.readFailed && r.file) {
        size_t got = std::fread(r.buffer.data() + r.end, 1, BUFFER_SIZE - r.end, r.file);
        if (got == 0) {
            r.readFailed = std::ferror(r.file) != 0;
            break;
        }
        r.end += got;
    }
    return r.end - r.begin;
}

// The byte `k` places ahead (k < LOOKAHEAD), or -1 past the end of the input.
int peekAt(PgnReader& r, size_t k) { return fill(r, k + 1) > k ? r.buffer[r.begin + k] : -1; }
int peek(PgnReader& r) { return peekAt(r, 0); }

int take(PgnReader& r) {
    int c = peek(r);
    if (c < 0) return c;
    r.begin++;
    if (c == '\n') r.lineStart = true;
    else if (c != ' ' && c != '\t' && c != '\r') r.lineStart = false;
    return c;
}

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameByte(int c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool isSymbolByte(int c) { return isNameByte(c) || (c > 0 && std::strchr("+#=:-/", c)); }

void skipLine(PgnReader& r) {
    for (int c = take(r); c >= 0 && c != '\n'; c = take(r)) {
    }
}

// '[', a tag name, blanks and '"': the start of a tag pair (the caller knows it is at a line start).
bool tagPairStartsHere(PgnReader& r) {
    if (peek(r) != '[') return false;
    size_t k = 1;
    while (k <= TAG_NAME_LIMIT && isNameByte(peekAt(r, k))) k++;
    if (k == 1 || k > TAG_NAME_LIMIT) return false;
    while (k < LOOKAHEAD - 1 && (peekAt(r, k) == ' ' || peekAt(r, k) == '\t')) k++;
    return peekAt(r, k) == '"';
}

bool nextGameStartsHere(PgnReader& r) { return r.lineStart && tagPairStartsHere(r); }

// After damage: on to the next line that begins a tag pair, or the end of the input.
void skipToNextGame(PgnReader& r) {
    while (peek(r) >= 0 && !nextGameStartsHere(r)) take(r);
}

void keepTag(const std::string& name, const std::string& value, PgnGame& game) {
    if (name == "FEN") game.fen = value;
    else if (name == "Variant") game.variant = value;
    else if (name == "Result") game.result = value;
    else if (name == "Termination") game.termination = value;
}

// One tag pair, `[Name "value"]`, the value's quotes and backslashes escaped by a backslash.
void readTag(PgnReader& r, PgnGame& game) {
    take(r);
    std::string name, value;
    while (isNameByte(peek(r)) && name.size() <= TAG_NAME_LIMIT) name += static_cast<char>(take(r));
    while (peek(r) == ' ' || peek(r) == '\t') take(r);
    bool sound = !name.empty() && name.size() <= TAG_NAME_LIMIT && peek(r) == '"';
    if (sound) {
        take(r);
        for (;;) {
            int c = peek(r);
            if (c < 0 || c == '\n') {
                sound = false;
                break;
            }
            take(r);
            if (c == '"') break;
            if (c == '\\' && (peek(r) == '"' || peek(r) == '\\')) c = take(r);
            if (value.size() < TAG_VALUE_LIMIT) value += static_cast<char>(c);
            else sound = false;
        }
    }
    while (sound && (peek(r) == ' ' || peek(r) == '\t')) take(r);
    if (sound && peek(r) == ']') {
        take(r);
        keepTag(name, value, game);
        return;
    }
    game.damaged = true;
    if (peek(r) != '\n') skipLine(r);
}

// A brace comment; false when the input or the game ends inside it. Its text goes to the move
// before it when that move has no comment of use yet.
bool readComment(PgnReader& r, PgnGame& game, bool belongsToMove) {
    take(r);
    char text[COMMENT_TEXT_LIMIT];
    size_t length = 0;
    for (;;) {
        if (nextGameStartsHere(r)) return false;
        int c = take(r);
        if (c < 0) return false;
        if (c == '}') break;
        if (length < COMMENT_TEXT_LIMIT) text[length++] = static_cast<char>(c);
    }
    if (belongsToMove && !game.moves.empty() && game.moves.back().comment.kind == CommentKind::NONE)
        game.moves.back().comment = readMoveComment(text, length);
    return true;
}

// A rest-of-line comment, read like a brace comment.
void readLineComment(PgnReader& r, PgnGame& game) {
    take(r);
    char text[COMMENT_TEXT_LIMIT];
    size_t length = 0;
    for (int c = take(r); c >= 0 && c != '\n'; c = take(r))
        if (length < COMMENT_TEXT_LIMIT) text[length++] = static_cast<char>(c);
    if (!game.moves.empty() && game.moves.back().comment.kind == CommentKind::NONE)
        game.moves.back().comment = readMoveComment(text, length);
}

// A variation with everything nested in it; false when the input or the game ends inside it.
bool skipVariation(PgnReader& r, PgnGame& game) {
    take(r);
    for (uint64_t depth = 1; depth > 0;) {
        if (nextGameStartsHere(r)) return false;
        int c = peek(r);
        if (c < 0) return false;
        if (c == '{') {
            if (!readComment(r, game, false)) return false;
            continue;
        }
        take(r);
        if (c == ';') skipLine(r);
        else if (c == '(') depth++;
        else if (c == ')') depth--;
    }
    return true;
}

bool isMarker(const std::string& text) { return text == "1-0" || text == "0-1" || text == "1/2-1/2"; }

bool allDigits(const std::string& text) {
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

bool shapedLikeMove(const std::string& text) {
    if (text.size() >= PGN_SAN_CAPACITY) return false;
    for (char c : text)
        if (!std::strchr("abcdefgh12345678NBRQKxO0-=+#:", c)) return false;
    return true;
}

enum class Item { GO_ON, GAME_OVER };

Item damagedGame(PgnReader& r, PgnGame& game) {
    game.damaged = true;
    skipToNextGame(r);
    return Item::GAME_OVER;
}

// A symbol: a move, a move number or the termination marker.
Item readSymbol(PgnReader& r, PgnGame& game) {
    std::string text;
    while (isSymbolByte(peek(r)) && text.size() <= SYMBOL_LIMIT) text += static_cast<char>(take(r));
    if (text.size() > SYMBOL_LIMIT) return damagedGame(r, game);
    if (isMarker(text)) {
        game.marker = text;
        return Item::GAME_OVER;
    }
    if (allDigits(text)) return Item::GO_ON;
    if (!shapedLikeMove(text) || game.moves.size() >= PGN_PLY_LIMIT) return damagedGame(r, game);
    PgnMove move{};
    std::memcpy(move.san, text.data(), text.size());
    game.moves.push_back(move);
    return Item::GO_ON;
}

Item readMoveTextItem(PgnReader& r, PgnGame& game) {
    int c = peek(r);
    if (c == '{') {
        if (readComment(r, game, true)) return Item::GO_ON;
        game.damaged = true;
        return Item::GAME_OVER;
    }
    if (c == ';') {
        readLineComment(r, game);
        return Item::GO_ON;
    }
    if (c == '(') {
        if (skipVariation(r, game)) return Item::GO_ON;
        game.damaged = true;
        return Item::GAME_OVER;
    }
    if (c == '*') {
        take(r);
        game.marker = "*";
        return Item::GAME_OVER;
    }
    if (c == '$') {
        take(r);
        while (isDigit(peek(r))) take(r);
        return Item::GO_ON;
    }
    if (c == '!' || c == '?' || c == '.') {
        take(r);
        return Item::GO_ON;
    }
    if (isLetter(c) || isDigit(c)) return readSymbol(r, game);
    take(r);
    return damagedGame(r, game);
}

}  // namespace

void openPgnReader(PgnReader& reader, std::FILE* file) {
    reader.file = file;
    reader.buffer.assign(BUFFER_SIZE, 0);
    reader.begin = reader.end = 0;
    reader.lineStart = true;
    reader.readFailed = false;
    // Some writers open a file with the byte order mark of UTF-8.
    if (fill(reader, 3) >= 3 && std::memcmp(reader.buffer.data(), "\xEF\xBB\xBF", 3) == 0) reader.begin = 3;
}

bool pgnInputStartsWith(PgnReader& reader, const char* bytes, size_t length) {
    return length <= LOOKAHEAD && fill(reader, length) >= length &&
           std::memcmp(reader.buffer.data() + reader.begin, bytes, length) == 0;
}

bool readPgnGame(PgnReader& r, PgnGame& game) {
    game.fen.clear();
    game.variant.clear();
    game.result.clear();
    game.termination.clear();
    game.marker.clear();
    game.moves.clear();
    game.damaged = false;
    bool started = false, inMoves = false;
    for (;;) {
        int c = peek(r);
        if (c < 0) {
            if (started && game.marker.empty()) game.damaged = true;  // cut off
            return started;
        }
        if (isBlank(c)) {
            take(r);
        } else if ((c == '%' && r.lineStart) || (c == ';' && !inMoves)) {
            skipLine(r);
        } else if (c == '[' && !inMoves) {
            started = true;
            readTag(r, game);
        } else if (c == '[' && nextGameStartsHere(r)) {
            game.damaged = true;  // cut off before its marker; the tag begins the next game
            return true;
        } else {
            started = inMoves = true;
            if (readMoveTextItem(r, game) == Item::GAME_OVER) return true;
        }
    }
}
