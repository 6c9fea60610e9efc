/*
 * Reads the monotonic clock and folds its seconds and nanoseconds into whole milliseconds,
 * rounding down.
 */
#if !defined(_WIN32)
#include <time.h>

#include "platform/clock.h"

uint64_t tickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}
#endif
