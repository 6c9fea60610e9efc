// The network's inner loops in 128-bit SSE2 vectors, which every 64-bit x86 processor has.
#include "eval/nnue/net_kernels.h"

#include "eval/nnue/net_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

constexpr int LANES = 8;     // 16-bit values a vector
constexpr int CHUNK = 8 * LANES;  // values kept in registers while the rows are summed

void updateRowsSSE2(int16_t* out, const int16_t* in, const int16_t* const* added, int addedCount,
                    const int16_t* const* removed, int removedCount) {
    for (int c = 0; c < NNUE_HIDDEN; c += CHUNK) {
        __m128i v[CHUNK / LANES];
        for (int k = 0; k < CHUNK / LANES; k++)
            v[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(in + c + k * LANES));
        for (int a = 0; a < addedCount; a++)
            for (int k = 0; k < CHUNK / LANES; k++)
                v[k] = _mm_add_epi16(v[k], _mm_load_si128(reinterpret_cast<const __m128i*>(added[a] + c + k * LANES)));
        for (int r = 0; r < removedCount; r++)
            for (int k = 0; k < CHUNK / LANES; k++)
                v[k] = _mm_sub_epi16(v[k], _mm_load_si128(reinterpret_cast<const __m128i*>(removed[r] + c + k * LANES)));
        for (int k = 0; k < CHUNK / LANES; k++) _mm_store_si128(reinterpret_cast<__m128i*>(out + c + k * LANES), v[k]);
    }
}

// Four 32-bit lanes sign-extended and added into two 64-bit lanes.
__m128i addWidened(__m128i sum, __m128i lanes) {
    __m128i sign = _mm_srai_epi32(lanes, 31);
    sum = _mm_add_epi64(sum, _mm_unpacklo_epi32(lanes, sign));
    return _mm_add_epi64(sum, _mm_unpackhi_epi32(lanes, sign));
}

// The squares of the clipped values times the weights, two a 32-bit lane per step, for as many
// steps as a lane holds (NNUE_OUTPUT_PAIRS_IN_32_BITS), then widened to 64 bits.
__m128i clippedSquareSum(__m128i sum, const int16_t* values, const int16_t* weights) {
    constexpr int STEPS = NNUE_OUTPUT_PAIRS_IN_32_BITS < NNUE_HIDDEN / LANES ? int(NNUE_OUTPUT_PAIRS_IN_32_BITS)
                                                                             : NNUE_HIDDEN / LANES;
    const __m128i zero = _mm_setzero_si128(), limit = _mm_set1_epi16(NNUE_QA);
    for (int run = 0; run < NNUE_HIDDEN; run += STEPS * LANES) {
        __m128i lanes = zero;
        for (int i = run; i < run + STEPS * LANES && i < NNUE_HIDDEN; i += LANES) {
            __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(values + i));
            v = _mm_min_epi16(_mm_max_epi16(v, zero), limit);
            __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i));
            lanes = _mm_add_epi32(lanes, _mm_madd_epi16(_mm_mullo_epi16(v, v), w));
        }
        sum = addWidened(sum, lanes);
    }
    return sum;
}

int64_t outputSumSSE2(const int16_t* us, const int16_t* them, const int16_t* outputWeights) {
    __m128i sum = clippedSquareSum(_mm_setzero_si128(), us, outputWeights);
    sum = clippedSquareSum(sum, them, outputWeights + NNUE_HIDDEN);
    sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
    return _mm_cvtsi128_si64(sum);
}

}  // namespace

const NetKernels SSE2_NET_KERNELS = {updateRowsSSE2, outputSumSSE2};
#else
const NetKernels SSE2_NET_KERNELS = {nullptr, nullptr};
#endif
