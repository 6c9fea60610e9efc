// Answers to mistaken input, and the reading of the numbers that commands and options take.
#include "uci/answers.h"

#include <climits>
#include <cstdio>

namespace {

void printWord(Token word) {
    for (size_t i = 0; i < word.length; i++) {
        unsigned char c = static_cast<unsigned char>(word.text[i]);
        if (c < 0x20 || c == 0x7F) std::printf("\\x%02X", c);
        else std::putchar(c);
    }
}

// The kind of number a bound asks for, in the words of the answer.
const char* wantedNumber(long long least) {
    if (least == 1) return "a positive number";
    if (least == 0) return "a number of 0 or more";
    return "a number";
}

}  // namespace

void answerWord(const char* before, Token word, const char* after) {
    std::printf("info string %s", before);
    printWord(word);
    std::printf("%s\n", after);
}

void answerNotTaken(const char* subject, Token word) {
    std::printf("info string %s does not take ", subject);
    printWord(word);
    std::printf("\n");
}

void answerWanted(const char* subject, const char* wanted, Token word) {
    if (word.length == 0) {
        std::printf("info string %s needs %s\n", subject, wanted);
        return;
    }
    std::printf("info string %s takes %s, not ", subject, wanted);
    printWord(word);
    std::printf("\n");
}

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
        value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
    }
    if (negative) value = -value;
    return true;
}

bool readNumberWord(const char* subject, Token word, long long least, long long& value) {
    long long number = 0;
    if (!readWholeNumber(word, number) || number < least) {
        answerWanted(subject, wantedNumber(least), word);
        return false;
    }
    value = number;
    return true;
}

int saturatedInt(long long value) {
    return static_cast<int>(value > INT_MAX ? INT_MAX : value < -INT_MAX ? -INT_MAX : value);
}
