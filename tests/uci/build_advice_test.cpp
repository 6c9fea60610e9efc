// The advice on the build in the reply to "uci": which processors run PEXT in microcode, the line
// the PEXT build adds there, and that the reply with it still reads as a reply to "uci".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "loop_end_to_end.h"
#include "uci/build_advice.h"

namespace {

ProcessorId processorOf(const char* vendor, int family) {
    ProcessorId processor{};
    std::memcpy(processor.vendor, vendor, std::min(std::strlen(vendor), sizeof processor.vendor - 1));
    processor.family = family;
    return processor;
}

TEST(BuildAdvice, PextIsMicrocodedOnAmdBeforeZen3) {
    struct Case {
        const char* vendor;
        int family;
        bool microcoded;
    } cases[] = {
        {"AuthenticAMD", 21, true},   // Excavator
        {"AuthenticAMD", 23, true},   // Zen, Zen+ and Zen 2: the first-generation EPYC among them
        {"AuthenticAMD", 24, true},
        {"AuthenticAMD", 25, false},  // Zen 3 and Zen 4
        {"AuthenticAMD", 26, false},  // Zen 5
        {"HygonGenuine", 24, true},   // built on Zen
        {"GenuineIntel", 6, false},
        {"GenuineIntel", 19, false},
        {"", 0, false},  // no vendor read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + " family " + std::to_string(c.family));
        EXPECT_EQ(pextIsMicrocoded(processorOf(c.vendor, c.family)), c.microcoded);
    }
}

TEST(BuildAdvice, OnlyThePextBuildAdvisesAndOnlyWherePextIsSlow) {
    const char* slow = buildAdvice(processorOf("AuthenticAMD", 23));
    EXPECT_EQ(buildAdvice(processorOf("AuthenticAMD", 25)), nullptr);
    EXPECT_EQ(buildAdvice(processorOf("GenuineIntel", 6)), nullptr);
#if defined(MORVANE_PEXT)
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(std::string(slow).rfind("info string ", 0), 0u) << slow;
    EXPECT_NE(std::string(slow).find("morvane-popcnt"), std::string::npos) << slow;
    EXPECT_EQ(std::strchr(slow, '\n'), nullptr);
#else
    EXPECT_EQ(slow, nullptr);
#endif
}

TEST(BuildAdvice, ThisProcessorIsRead) {
    const ProcessorId& processor = thisProcessor();
    EXPECT_EQ(std::strlen(processor.vendor), 12u) << processor.vendor;
    EXPECT_GE(processor.family, 4) << processor.vendor;
    EXPECT_EQ(&thisProcessor(), &processor);
}

// What a reader of the reply needs: the id lines first, options with a name and a type, info
// lines (shown or ignored by interfaces), and uciok last. Empty when the reply reads.
std::string uciReplyProblem(const std::vector<std::string>& lines) {
    if (lines.size() < 3 || lines[0].rfind("id name ", 0) != 0 || lines[1].rfind("id author ", 0) != 0)
        return "the reply does not begin with the id lines";
    if (lines.back() != "uciok") return "the reply does not end with uciok";
    for (size_t i = 2; i + 1 < lines.size(); i++) {
        const std::string& line = lines[i];
        if (line.rfind("info string ", 0) == 0) continue;
        std::istringstream words(line);
        std::string option, name, type, kind;
        words >> option >> name;
        if (option != "option" || name != "name" || line.find(" type ") == std::string::npos)
            return "not an option or info line: " + line;
        std::istringstream(line.substr(line.find(" type ") + 6)) >> kind;
        if (kind != "spin" && kind != "check" && kind != "string" && kind != "button" && kind != "combo")
            return "unknown option type: " + line;
    }
    return "";
}

TEST(BuildAdvice, TheReplyToUciReadsWithAndWithoutTheAdvice) {
    int status = -2;
    std::vector<std::string> lines = splitLines(engineOutput("uci\n", &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(uciReplyProblem(lines), "");
    // The same reply as on a first-generation EPYC, where the PEXT build adds its line.
    const char* advice = buildAdvice(processorOf("AuthenticAMD", 23));
    if (advice && lines.size() > 2 && lines[2] != advice) lines.insert(lines.begin() + 2, advice);
    EXPECT_EQ(uciReplyProblem(lines), "");
}

}  // namespace
