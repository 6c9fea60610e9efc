// Prints the build for this processor, as the Makefile's default: pext where PEXT is fast, else
// popcnt where the processor counts bits, else generic.
#include <cstdio>

#include "platform/cpu.h"

int main() {
    __builtin_cpu_init();
    const char* build = "generic";
    if (__builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx2") &&
        !pextIsMicrocoded(thisProcessor()))
        build = "pext";
    else if (__builtin_cpu_supports("popcnt"))
        build = "popcnt";
    std::printf("%s\n", build);
    return 0;
}
