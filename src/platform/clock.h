// Monotonic millisecond clock.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point; 64-bit, never wraps.
uint64_t tickCount();
