// Prints the instruction sets of this processor that the builds can use.
#include <cstdio>

int main() {
    __builtin_cpu_init();
    std::printf("%s%s", __builtin_cpu_supports("popcnt") ? "popcnt;" : "", __builtin_cpu_supports("bmi2") ? "bmi2;" : "");
    return 0;
}
