/*
 * Takes the milliseconds since system start straight from the 64-bit system counter.
 */
#if defined(_WIN32)
#include <windows.h>

#include "platform/clock.h"

uint64_t tickCount() { return GetTickCount64(); }
#endif
