// The advice on the build that the reply to "uci" gives: morvane-pext on a processor that runs PEXT
// in microcode names the faster program for it.
#pragma once

#include "platform/cpu.h"

// The whole info string line (without its line feed), or null when this build has no advice here.
inline const char* buildAdvice([[maybe_unused]] const ProcessorId& processor) {
#if defined(MORVANE_PEXT)
    if (pextIsMicrocoded(processor))
        return "info string this processor runs PEXT in microcode: morvane-popcnt is faster here";
#endif
    return nullptr;
}
