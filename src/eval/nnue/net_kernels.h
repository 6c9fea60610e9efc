// The two inner loops of the network, written once per instruction set, and the choice among them.
#pragma once

#include <cstdint>

// out = in + every added row - every removed row, NNUE_HIDDEN values each, wrapping in 16 bits
// (so that any order of additions gives the same accumulator). out may be in.
using UpdateRowsKernel = void (*)(int16_t* out, const int16_t* in, const int16_t* const* added, int addedCount,
                                  const int16_t* const* removed, int removedCount);
// The output sum of the evaluation, exact in 64 bits: every clipped, squared value of `us` times
// the first half of one head's output weights, and of `them` times the second half.
using OutputSumKernel = int64_t (*)(const int16_t* us, const int16_t* them, const int16_t* outputWeights);

struct NetKernels {
    UpdateRowsKernel updateRows;
    OutputSumKernel outputSum;
};

// Every path computes the same integers; the scalar one is the reference.
enum NetPath { NET_PATH_SCALAR = 0, NET_PATH_SSE2, NET_PATH_AVX2, NET_PATH_AVX512, NET_PATH_COUNT };

// Whether this build holds the path and this processor can run it.
bool netPathAvailable(NetPath path);
const NetKernels& netKernelsOf(NetPath path);
// The fastest available path, looked up once from the processor's features.
NetPath fastestNetPath();
const char* netPathName(NetPath path);

// The kernels the engine uses, set by initNetwork (the fastest path) and by tests.
extern NetKernels NET_KERNELS;

// The paths themselves; the vector ones exist only where the compiler can emit them.
extern const NetKernels SCALAR_NET_KERNELS;
extern const NetKernels SSE2_NET_KERNELS;
extern const NetKernels AVX2_NET_KERNELS;
extern const NetKernels AVX512_NET_KERNELS;
