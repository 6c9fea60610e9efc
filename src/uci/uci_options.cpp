// The option table: each option's name, type, advertised default and range, and what setting it does.
#include "uci/uci_options.h"

#include <cstdio>
#include <cstring>

#include "search/settings.h"
#include "uci/answers.h"
#include "uci/line_words.h"
#include "uci/option_ranges.h"
#include "uci/search_commands.h"

namespace {

enum OptionType { OPTION_SPIN, OPTION_CHECK, OPTION_STRING, OPTION_BUTTON };

// A value read from a setoption line: the number (a spin value brought into range, or 1 and 0
// for a check option's true and false) and the text after "value ".
struct OptionValue {
    int number;
    const char* text;
};

// Sets the option; false when it could not (the setter then says why) and no reply follows.
using OptionSetter = bool (*)(CommandLoop& loop, const OptionValue& value);

struct UciOption {
    const char* name;
    OptionType type;
    const char* defaultText;  // as advertised; spin options advertise spinDefault
    int spinDefault;
    OptionRange range;        // spin options only
    const char* unit;         // after the number in the reply
    OptionSetter set;         // nullptr: advertised only
    // When set, the advertised default instead of defaultText: one that start-up decides.
    const char* (*startDefault)(const CommandLoop& loop) = nullptr;
};

bool setHash(CommandLoop& loop, const OptionValue& value) { return setHashOption(loop, value.number); }
bool setThreads(CommandLoop& loop, const OptionValue& value) { return setThreadsOption(loop, value.number); }

bool setMultiPV(CommandLoop& loop, const OptionValue& value) {
    loop.settings.multiPV = value.number;
    return true;
}

bool setMoveOverhead(CommandLoop& loop, const OptionValue& value) {
    loop.settings.MoveOverhead = value.number;
    return true;
}

bool setSyzygyPath(CommandLoop& loop, const OptionValue& value) {
    setSyzygyPathOption(loop, value.text);
    return true;
}

bool setProbeDepth(CommandLoop& loop, const OptionValue& value) {
    loop.settings.tablebases.TB_PROBE_DEPTH = value.number;
    return true;
}

bool setProbeLimit(CommandLoop& loop, const OptionValue& value) {
    loop.settings.tablebases.TB_PROBE_LIMIT = value.number;
    return true;
}

bool setFiftyMoveRule(CommandLoop& loop, const OptionValue& value) {
    loop.settings.tablebases.TB_FIFTY_MOVE_RULE = value.number != 0;
    return true;
}

bool setChess960(CommandLoop& loop, const OptionValue& value) {
    loop.settings.chess960 = value.number;
    return true;
}

bool setShowWDL(CommandLoop& loop, const OptionValue& value) {
    loop.settings.showWDL = value.number != 0;
    return true;
}

bool setLimitStrength(CommandLoop& loop, const OptionValue& value) {
    loop.settings.limitStrength = value.number != 0;
    return true;
}

bool setElo(CommandLoop& loop, const OptionValue& value) {
    loop.settings.elo = value.number;
    return true;
}

bool setUseNNUE(CommandLoop& loop, const OptionValue& value) { return setUseNNUEOption(loop, value.number != 0); }

const char* useNNUEDefault(const CommandLoop& loop) { return startsWithNet(loop) ? "true" : "false"; }

bool setEvalFile(CommandLoop& loop, const OptionValue& value) { return setEvalFileOption(loop, value.text); }

bool clearHash(CommandLoop& loop, const OptionValue&) {
    newGameCommand(loop);
    return true;
}

const UciOption Options[] = {
    {"Hash", OPTION_SPIN, nullptr, DEFAULT_HASH_MB, HASH_RANGE, "MB", setHash},
    {"Threads", OPTION_SPIN, nullptr, 1, THREADS_RANGE, "", setThreads},
    {"MultiPV", OPTION_SPIN, nullptr, 1, MULTIPV_RANGE, "", setMultiPV},
    {"MoveOverhead", OPTION_SPIN, nullptr, DEFAULT_MOVE_OVERHEAD_MS, MOVE_OVERHEAD_RANGE, "", setMoveOverhead},
    {"SyzygyPath", OPTION_STRING, "<empty>", 0, {}, "", setSyzygyPath},
    {"SyzygyProbeDepth", OPTION_SPIN, nullptr, 0, PROBE_DEPTH_RANGE, "", setProbeDepth},
    {"SyzygyProbeLimit", OPTION_SPIN, nullptr, 7, PROBE_LIMIT_RANGE, "", setProbeLimit},
    {"Syzygy50MoveRule", OPTION_CHECK, "true", 0, {}, "", setFiftyMoveRule},
    {"Ponder", OPTION_CHECK, "false", 0, {}, "", nullptr},
    {"UCI_Chess960", OPTION_CHECK, "false", 0, {}, "", setChess960},
    {"UCI_ShowWDL", OPTION_CHECK, "false", 0, {}, "", setShowWDL},
    {"UCI_LimitStrength", OPTION_CHECK, "false", 0, {}, "", setLimitStrength},
    {"UCI_Elo", OPTION_SPIN, nullptr, STRENGTH_ELO_DEFAULT, ELO_RANGE, "", setElo},
    {"UseNNUE", OPTION_CHECK, nullptr, 0, {}, "", setUseNNUE, useNNUEDefault},
    {"EvalFile", OPTION_STRING, "<empty>", 0, {}, "", setEvalFile},
    {"Clear Hash", OPTION_BUTTON, nullptr, 0, {}, "", clearHash},
};

bool sameIgnoringCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; i++) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

const UciOption* optionNamed(const char* name, size_t length) {
    for (const UciOption& option : Options)
        if (std::strlen(option.name) == length && sameIgnoringCase(option.name, name, length)) return &option;
    return nullptr;
}

// The value text without the blanks before and after it.
Token valueWord(const char* text) {
    while (*text == ' ') text++;
    size_t length = std::strlen(text);
    while (length && text[length - 1] == ' ') length--;
    return {text, length};
}

bool isWordIgnoringCase(Token word, const char* expected) {
    return word.length == std::strlen(expected) && sameIgnoringCase(word.text, expected, word.length);
}

// A spin value: a whole number, brought into the range. Otherwise the option's name and the value
// are answered.
bool readSpinValue(const char* name, const char* text, OptionRange range, int& number) {
    long long read = 0;
    if (!readNumberWord(name, valueWord(text ? text : ""), ANY_NUMBER, read)) return false;
    number = clampToRange(saturatedInt(read), range);
    return true;
}

// Reads the value for the option's type; false, having answered why, when the line gives none that
// it can take. A button takes none, and no value for a string option is the empty string.
bool readOptionValue(const UciOption& option, const char* text, OptionValue& value) {
    value = {0, text ? text : ""};
    switch (option.type) {
        case OPTION_BUTTON:
        case OPTION_STRING: return true;
        case OPTION_SPIN: return readSpinValue(option.name, text, option.range, value.number);
        case OPTION_CHECK: {
            Token word = valueWord(value.text);
            value.number = isWordIgnoringCase(word, "true") ? 1 : isWordIgnoringCase(word, "false") ? 0 : -1;
            if (value.number < 0) answerWanted(option.name, "true or false", word);
            return value.number >= 0;
        }
    }
    return false;
}

// The tunable value of the search named so, or -1.
int tunableNamed(const char* name, size_t length) {
    for (int id = 0; id < TUNABLE_COUNT; id++)
        if (std::strlen(Tunables[id].name) == length && sameIgnoringCase(Tunables[id].name, name, length)) return id;
    return -1;
}

// A spin option of the tuning build: brought inside its range, the value in force is shown.
void setTunable(CommandLoop& loop, int id, const char* text) {
    int number = 0;
    if (!readSpinValue(Tunables[id].name, text, {Tunables[id].min, Tunables[id].max}, number)) return;
    setTunableOption(loop, id, number);
    std::printf("info string set %s to %d\n", Tunables[id].name, searchValuesInForce(loop.settings).value[id]);
}

void printSetReply(const UciOption& option, const OptionValue& value) {
    switch (option.type) {
        case OPTION_SPIN: std::printf("info string set %s to %d%s\n", option.name, value.number, option.unit); break;
        case OPTION_CHECK: std::printf("info string set %s to %s\n", option.name, value.number ? "true" : "false"); break;
        case OPTION_STRING: std::printf("info string set %s to %s\n", option.name, value.text); break;
        case OPTION_BUTTON: break;
    }
}

}  // namespace

void printOptionLines(const CommandLoop& loop) {
    static const char* const TypeNames[] = {"spin", "check", "string", "button"};
    for (const UciOption& option : Options) {
        std::printf("option name %s type %s", option.name, TypeNames[option.type]);
        if (option.type == OPTION_SPIN)
            std::printf(" default %d min %d max %d", option.spinDefault, option.range.min, option.range.max);
        else if (option.type != OPTION_BUTTON)
            std::printf(" default %s", option.startDefault ? option.startDefault(loop) : option.defaultText);
        std::printf("\n");
    }
    if (!loop.tunableOptions) return;
    const SearchValues& values = searchValuesInForce(loop.settings);
    for (int id = 0; id < TUNABLE_COUNT; id++)
        std::printf("option name %s type spin default %d min %d max %d\n", Tunables[id].name, values.value[id],
                    Tunables[id].min, Tunables[id].max);
}

void setOptionCommand(CommandLoop& loop, const char* line) {
    const char* cursor = line + std::strlen("setoption");
    if (Token word = nextToken(cursor); !tokenIs(word, "name")) {
        answerWanted("setoption", "name <option>", word);
        return;
    }
    while (*cursor == ' ') cursor++;
    const char* name = cursor;
    // The name runs to " value " (its value follows), to a final " value" (no value) or to the end.
    const char* valueMark = std::strstr(name, " value ");
    size_t nameLength = valueMark ? static_cast<size_t>(valueMark - name) : std::strlen(name);
    const char* text = valueMark ? valueMark + 7 : nullptr;
    if (!valueMark && nameLength >= 6 && std::strcmp(name + nameLength - 6, " value") == 0) nameLength -= 6;
    while (nameLength && name[nameLength - 1] == ' ') nameLength--;
    if (!nameLength) {
        answerWanted("setoption", "name <option>", {name, 0});
        return;
    }

    const UciOption* option = optionNamed(name, nameLength);
    if (int id = loop.tunableOptions && !option ? tunableNamed(name, nameLength) : -1; id >= 0) {
        setTunable(loop, id, text);
        return;
    }
    if (!option) {
        answerWord("no option named ", {name, nameLength});
        return;
    }
    OptionValue value;
    // An option advertised for the interface only (Ponder) is read, but nothing follows from it.
    if (!readOptionValue(*option, text, value) || !option->set) return;
    if (option->set(loop, value)) printSetReply(*option, value);
}
