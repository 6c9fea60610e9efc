// Answers to mistaken input, and the reading of the numbers that commands and options take.
#include "uci/answers.h"

#include <climits>
#include <cstdio>
#include <string>

namespace {

// Bytes of 0x80 and above pass unchanged, so a UTF-8 word stays readable; only 0x7F and those
// below 0x20 are escaped, an escape byte for instance as \x1B.
void appendWord(std::string& line, Token word) {
    for (size_t i = 0; i < word.length; i++) {
        unsigned char c = static_cast<unsigned char>(word.text[i]);
        if (c >= 0x20 && c != 0x7F) {
            line += static_cast<char>(c);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        line += escaped;
    }
}

// One write for the whole line, so that a search printing meanwhile cannot split it.
void printLine(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

// The kind of number a bound asks for, in the words of the answer.
const char* wantedNumber(long long least) {
    if (least == 1) return "a positive number";
    if (least == 0) return "a number of 0 or more";
    return "a number";
}

}  // namespace

void answerWord(const char* before, Token word, const char* after) {
    std::string line = std::string("info string ") + before;
    appendWord(line, word);
    printLine(line + after);
}

void answerNotTaken(const char* subject, Token word) {
    std::string line = std::string("info string ") + subject + " does not take ";
    appendWord(line, word);
    printLine(line);
}

void answerWanted(const char* subject, const char* wanted, Token word) {
    std::string line = std::string("info string ") + subject + (word.length ? " takes " : " needs ") + wanted;
    if (word.length) {
        line += ", not ";
        appendWord(line, word);
    }
    printLine(line);
}

// An empty word or a bare sign fails at the length check with value untouched. A stray character
// further on fails after value has been overwritten, so value means something only on true.
bool readWholeNumber(Token word, long long& value) {
    size_t i = 0;
    bool negative = false;
    if (i < word.length && (word.text[i] == '-' || word.text[i] == '+')) negative = word.text[i++] == '-';
    if (i == word.length) return false;
    value = 0;
    for (; i < word.length; i++) {
        char c = word.text[i];
        if (c < '0' || c > '9') return false;
        int digit = c - '0';
        // The limit is tested before multiplying, so the product cannot overflow. Once at
        // LLONG_MAX the value stays there, while the remaining characters are still checked for
        // being digits.
        value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
    }
    // The magnitude is at most LLONG_MAX, so negating it cannot overflow.
    if (negative) value = -value;
    return true;
}

bool readNumberWord(const char* subject, Token word, long long least, long long& value) {
    long long number = 0;
    if (!readWholeNumber(word, number) || number < least) {
        answerWanted(subject, wantedNumber(least), word);
        return false;
    }
    // Stored only now, so a refused word leaves the caller's variable as it was.
    value = number;
    return true;
}

// The range is symmetric: anything below -INT_MAX becomes -INT_MAX, never INT_MIN, so the result
// can be negated without overflow.
int saturatedInt(long long value) {
    return static_cast<int>(value > INT_MAX ? INT_MAX : value < -INT_MAX ? -INT_MAX : value);
}
