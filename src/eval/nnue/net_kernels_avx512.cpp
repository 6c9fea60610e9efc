// The network's inner loops in 512-bit AVX-512 (BW) vectors: compiled for AVX-512 in every build,
// run only where the processor has it; the same integers as the other paths.
#include "eval/nnue/net_kernels.h"

#include "eval/nnue/net_format.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>

#define MORVANE_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace {

constexpr int LANES = 32;              // 16-bit values a vector
constexpr int CHUNK = 8 * LANES;       // values kept in registers while the rows are summed
constexpr int ROW_CHUNK = NNUE_HIDDEN < CHUNK ? NNUE_HIDDEN : CHUNK;
static_assert(NNUE_HIDDEN % ROW_CHUNK == 0 && ROW_CHUNK % LANES == 0, "rows are whole chunks of vectors");

MORVANE_AVX512 void updateRowsAVX512(int16_t* out, const int16_t* in, const int16_t* const* added, int addedCount,
                                     const int16_t* const* removed, int removedCount) {
    for (int c = 0; c < NNUE_HIDDEN; c += ROW_CHUNK) {
        __m512i v[ROW_CHUNK / LANES];
        for (int k = 0; k < ROW_CHUNK / LANES; k++) v[k] = _mm512_load_si512(in + c + k * LANES);
        for (int a = 0; a < addedCount; a++)
            for (int k = 0; k < ROW_CHUNK / LANES; k++)
                v[k] = _mm512_add_epi16(v[k], _mm512_load_si512(added[a] + c + k * LANES));
        for (int r = 0; r < removedCount; r++)
            for (int k = 0; k < ROW_CHUNK / LANES; k++)
                v[k] = _mm512_sub_epi16(v[k], _mm512_load_si512(removed[r] + c + k * LANES));
        for (int k = 0; k < ROW_CHUNK / LANES; k++) _mm512_store_si512(out + c + k * LANES, v[k]);
    }
}

// The squares of the clipped values times the weights, two a 32-bit lane per step, for as many
// steps as a lane holds (NNUE_OUTPUT_PAIRS_IN_32_BITS), then added into eight 64-bit lanes.
MORVANE_AVX512 __m512i clippedSquareSum(__m512i sum, const int16_t* values, const int16_t* weights) {
    constexpr int STEPS = NNUE_OUTPUT_PAIRS_IN_32_BITS < NNUE_HIDDEN / LANES ? int(NNUE_OUTPUT_PAIRS_IN_32_BITS)
                                                                             : NNUE_HIDDEN / LANES;
    const __m512i zero = _mm512_setzero_si512(), limit = _mm512_set1_epi16(NNUE_QA);
    for (int run = 0; run < NNUE_HIDDEN; run += STEPS * LANES) {
        __m512i lanes = zero;
        for (int i = run; i < run + STEPS * LANES && i < NNUE_HIDDEN; i += LANES) {
            __m512i v = _mm512_min_epi16(_mm512_max_epi16(_mm512_load_si512(values + i), zero), limit);
            __m512i w = _mm512_load_si512(weights + i);
            lanes = _mm512_add_epi32(lanes, _mm512_madd_epi16(_mm512_mullo_epi16(v, v), w));
        }
        sum = _mm512_add_epi64(sum, _mm512_cvtepi32_epi64(_mm512_castsi512_si256(lanes)));
        sum = _mm512_add_epi64(sum, _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(lanes, 1)));
    }
    return sum;
}

MORVANE_AVX512 int64_t outputSumAVX512(const int16_t* us, const int16_t* them, const int16_t* outputWeights) {
    __m512i sum = clippedSquareSum(_mm512_setzero_si512(), us, outputWeights);
    sum = clippedSquareSum(sum, them, outputWeights + NNUE_HIDDEN);
    return _mm512_reduce_add_epi64(sum);
}

}  // namespace

const NetKernels AVX512_NET_KERNELS = {updateRowsAVX512, outputSumAVX512};
#else
const NetKernels AVX512_NET_KERNELS = {nullptr, nullptr};
#endif
