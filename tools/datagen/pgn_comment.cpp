// Scores and book marks in the comments of PGN games.
#include "datagen/pgn_comment.h"

namespace {

// Far past any score (a million pawns), far below where the arithmetic could overflow.
constexpr int PAWNS_LIMIT = 1000000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the digits at text[i..], saturating at PAWNS_LIMIT; false when there are none.
bool readDigits(const char* text, size_t length, size_t& i, int& number) {
    size_t start = i;
    number = 0;
    for (; i < length && isDigit(text[i]); i++)
        if (number < PAWNS_LIMIT) number = number * 10 + (text[i] - '0');
    if (number > PAWNS_LIMIT) number = PAWNS_LIMIT;
    return i > start;
}

// Pawns and their fraction as centipawns, rounded half away from zero.
int centipawns(int pawns, const char* fraction, size_t digits) {
    int tenths = digits > 0 ? fraction[0] - '0' : 0;
    int hundredths = digits > 1 ? fraction[1] - '0' : 0;
    int roundUp = digits > 2 && fraction[2] >= '5' ? 1 : 0;
    return pawns * 100 + tenths * 10 + hundredths + roundUp;
}

bool isBookMark(const char* text, size_t length, size_t i) {
    const char word[] = "book";
    for (int k = 0; k < 4; k++, i++) {
        if (i >= length || (text[i] | 0x20) != word[k]) return false;
    }
    return i == length || !isLetter(text[i]);
}

}  // namespace

MoveComment readMoveComment(const char* text, size_t length) {
    MoveComment comment;
    size_t i = 0;
    while (i < length && isBlank(text[i])) i++;
    if (isBookMark(text, length, i)) {
        comment.kind = CommentKind::BOOK;
        return comment;
    }
    int sign = 1;
    if (i < length && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
    bool mate = i < length && text[i] == 'M';
    if (mate) i++;
    int whole = 0;
    if (!readDigits(text, length, i, whole)) return comment;
    const char* fraction = text + i;
    size_t fractionDigits = 0;
    if (!mate && i < length && text[i] == '.') {
        size_t start = ++i;
        while (i < length && isDigit(text[i])) i++;
        fractionDigits = i - start;
        fraction = text + start;
        if (fractionDigits == 0) return comment;
    }
    // The depth after the slash tells a score from any other number a comment may begin with.
    if (i + 1 >= length || text[i] != '/' || !isDigit(text[i + 1])) return comment;
    comment.kind = mate ? CommentKind::MATE : CommentKind::SCORE;
    comment.value = sign * (mate ? whole : centipawns(whole, fraction, fractionDigits));
    return comment;
}
