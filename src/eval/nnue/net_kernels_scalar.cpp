// The reference path of the network's inner loops: plain integer arithmetic, value by value.
#include <algorithm>

#include "eval/nnue/net_format.h"
#include "eval/nnue/net_kernels.h"

namespace {

// Each in[i] is read before out[i] is written, which lets out be in.
void updateRowsScalar(int16_t* out, const int16_t* in, const int16_t* const* added, int addedCount,
                      const int16_t* const* removed, int removedCount) {
    for (int i = 0; i < NNUE_HIDDEN; i++) {
        // Summed in int and cut to 16 bits once, which leaves the same low bits as wrapping at
        // every step: 32767 + 1 becomes -32768.
        int value = in[i];
        for (int a = 0; a < addedCount; a++) value += added[a][i];
        for (int r = 0; r < removedCount; r++) value -= removed[r][i];
        out[i] = static_cast<int16_t>(value);  // wraps, as the vector adds do
    }
}

// A value of -5 counts as 0 and 200 as 181. One term can reach 181 * 181 * 1016 = 33285176, so 65
// of them could pass 32 bits.
int64_t clippedSquareSum(const int16_t* values, const int16_t* weights) {
    int64_t sum = 0;
    for (int i = 0; i < NNUE_HIDDEN; i++) {
        int64_t clipped = std::clamp<int64_t>(values[i], 0, NNUE_QA);
        sum += clipped * clipped * weights[i];
    }
    return sum;
}

int64_t outputSumScalar(const int16_t* us, const int16_t* them, const int16_t* outputWeights) {
    return clippedSquareSum(us, outputWeights) + clippedSquareSum(them, outputWeights + NNUE_HIDDEN);
}

}  // namespace

const NetKernels SCALAR_NET_KERNELS = {updateRowsScalar, outputSumScalar};
