// The processor the program runs on: its vendor and family, read once through CPUID.
#pragma once

struct ProcessorId {
    char vendor[13];  // "AuthenticAMD", "GenuineIntel", ...; empty when CPUID gives none
    int family;       // the displayed family: the base family, plus the extended one when the base is 15
};

// This processor, read on the first call.
const ProcessorId& thisProcessor();

// Whether the processor executes the BMI2 parallel bit extract in microcode, many times slower than
// a population count: AMD processors before Zen 3 (family 25), and the Hygon ones built on them.
bool pextIsMicrocoded(const ProcessorId& processor);
