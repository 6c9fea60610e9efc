// Which of the network's paths this build holds and this processor runs, and the one in use.
#include "eval/nnue/net_kernels.h"

NetKernels NET_KERNELS = SCALAR_NET_KERNELS;

namespace {

bool processorHasAVX2() {
#if defined(__AVX2__)
    return true;  // the build assumes it
#elif defined(__x86_64__) || defined(_M_X64)
    // Also checks that the operating system saves the 256-bit registers.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The 512-bit registers with 16-bit lanes (AVX-512 BW); the check includes the operating system's
// saving of them.
bool processorHasAVX512() {
#if defined(__x86_64__) || defined(_M_X64)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

}  // namespace

bool netPathAvailable(NetPath path) {
    switch (path) {
        case NET_PATH_SCALAR: return true;
        case NET_PATH_SSE2: return SSE2_NET_KERNELS.updateRows != nullptr;
        case NET_PATH_AVX2: return AVX2_NET_KERNELS.updateRows != nullptr && processorHasAVX2();
        case NET_PATH_AVX512: return AVX512_NET_KERNELS.updateRows != nullptr && processorHasAVX512();
        case NET_PATH_COUNT: break;
    }
    return false;
}

const NetKernels& netKernelsOf(NetPath path) {
    switch (path) {
        case NET_PATH_SSE2: return SSE2_NET_KERNELS;
        case NET_PATH_AVX2: return AVX2_NET_KERNELS;
        case NET_PATH_AVX512: return AVX512_NET_KERNELS;
        default: return SCALAR_NET_KERNELS;
    }
}

NetPath fastestNetPath() {
    static const NetPath fastest = netPathAvailable(NET_PATH_AVX512) ? NET_PATH_AVX512
                                   : netPathAvailable(NET_PATH_AVX2) ? NET_PATH_AVX2
                                   : netPathAvailable(NET_PATH_SSE2) ? NET_PATH_SSE2
                                                                     : NET_PATH_SCALAR;
    return fastest;
}

const char* netPathName(NetPath path) {
    switch (path) {
        case NET_PATH_SCALAR: return "scalar";
        case NET_PATH_SSE2: return "sse2";
        case NET_PATH_AVX2: return "avx2";
        case NET_PATH_AVX512: return "avx512";
        case NET_PATH_COUNT: break;
    }
    return "none";
}
