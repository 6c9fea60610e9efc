// Answers to mistaken input: one info string line naming the command or option and the word.
#pragma once

#include "uci/line_words.h"

// "info string <before><word><after>", the word's control bytes written as \xNN so that no stray
// byte of the input reaches the interface or terminal raw.
void answerWord(const char* before, Token word, const char* after = "");

// "info string <subject> does not take <word>": a word the command has no use for.
void answerNotTaken(const char* subject, Token word);

// "info string <subject> takes <wanted>, not <word>", or "info string <subject> needs <wanted>"
// when the word is missing (length 0).
void answerWanted(const char* subject, const char* wanted, Token word);

// Whether the word is a whole decimal number: an optional sign, then digits and nothing else. Its
// value, saturated to 64 bits, goes to `value`.
bool readWholeNumber(Token word, long long& value);

// No lower bound for readNumberWord.
constexpr long long ANY_NUMBER = -(1ll << 62);

// Reads the word (what `subject` names: a command's or an option's value) as a whole number of at
// least `least`. Otherwise answers what was wanted and returns false.
bool readNumberWord(const char* subject, Token word, long long least, long long& value);

// The value saturated to int.
int saturatedInt(long long value);
