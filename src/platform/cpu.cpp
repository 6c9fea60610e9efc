// Reading the processor through CPUID; the compiler's <cpuid.h> serves Linux and mingw alike.
#include "platform/cpu.h"

#include <cpuid.h>

#include <cstring>

namespace {

constexpr int ZEN3_FAMILY = 25;

ProcessorId readProcessor() {
    ProcessorId processor{};
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return processor;
    // Leaf 0 spells the vendor in EBX, EDX, ECX order, hence edx before ecx.
    std::memcpy(processor.vendor, &ebx, 4);
    std::memcpy(processor.vendor + 4, &edx, 4);
    std::memcpy(processor.vendor + 8, &ecx, 4);
    // Here eax still holds the highest supported leaf; the call then overwrites it.
    if (eax >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        const int base = static_cast<int>((eax >> 8) & 0xF);
        // The extended family counts only when the base is 15: 15 + 10 gives 25.
        processor.family = base == 0xF ? base + static_cast<int>((eax >> 20) & 0xFF) : base;
    }
    return processor;
}

}  // namespace

const ProcessorId& thisProcessor() {
    // CPUID runs on the first call only; initialisation of a local static is thread-safe.
    static const ProcessorId processor = readProcessor();
    return processor;
}

bool pextIsMicrocoded(const ProcessorId& processor) {
    const bool amdDesign = std::strcmp(processor.vendor, "AuthenticAMD") == 0 ||
                           std::strcmp(processor.vendor, "HygonGenuine") == 0;
    // Family 23 gives true, 25 false; other vendors give false whatever their family.
    return amdDesign && processor.family < ZEN3_FAMILY;
}
