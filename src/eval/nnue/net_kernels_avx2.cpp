// The network's inner loops in 256-bit AVX2 vectors: compiled for AVX2 in every build, run only
// where the processor has it (the pext build assumes it).
#include "eval/nnue/net_kernels.h"

#include "eval/nnue/net_format.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>

#define MORVANE_AVX2 __attribute__((target("avx2")))

namespace {

constexpr int LANES = 16;          // 16-bit values a vector
constexpr int CHUNK = 8 * LANES;   // values kept in registers while the rows are summed

MORVANE_AVX2 void updateRowsAVX2(int16_t* out, const int16_t* in, const int16_t* const* added, int addedCount,
                                 const int16_t* const* removed, int removedCount) {
    for (int c = 0; c < NNUE_HIDDEN; c += CHUNK) {
        __m256i v[CHUNK / LANES];
        for (int k = 0; k < CHUNK / LANES; k++)
            v[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + c + k * LANES));
        for (int a = 0; a < addedCount; a++)
            for (int k = 0; k < CHUNK / LANES; k++)
                v[k] = _mm256_add_epi16(v[k], _mm256_load_si256(reinterpret_cast<const __m256i*>(added[a] + c + k * LANES)));
        for (int r = 0; r < removedCount; r++)
            for (int k = 0; k < CHUNK / LANES; k++)
                v[k] = _mm256_sub_epi16(v[k], _mm256_load_si256(reinterpret_cast<const __m256i*>(removed[r] + c + k * LANES)));
        for (int k = 0; k < CHUNK / LANES; k++)
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + c + k * LANES), v[k]);
    }
}

// The squares of the clipped values times the weights, two a 32-bit lane per step, for as many
// steps as a lane holds (NNUE_OUTPUT_PAIRS_IN_32_BITS), then added into four 64-bit lanes.
MORVANE_AVX2 __m256i clippedSquareSum(__m256i sum, const int16_t* values, const int16_t* weights) {
    constexpr int STEPS = NNUE_OUTPUT_PAIRS_IN_32_BITS < NNUE_HIDDEN / LANES ? int(NNUE_OUTPUT_PAIRS_IN_32_BITS)
                                                                             : NNUE_HIDDEN / LANES;
    const __m256i zero = _mm256_setzero_si256(), limit = _mm256_set1_epi16(NNUE_QA);
    for (int run = 0; run < NNUE_HIDDEN; run += STEPS * LANES) {
        __m256i lanes = zero;
        for (int i = run; i < run + STEPS * LANES && i < NNUE_HIDDEN; i += LANES) {
            __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(values + i));
            v = _mm256_min_epi16(_mm256_max_epi16(v, zero), limit);
            __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
            lanes = _mm256_add_epi32(lanes, _mm256_madd_epi16(_mm256_mullo_epi16(v, v), w));
        }
        sum = _mm256_add_epi64(sum, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(lanes)));
        sum = _mm256_add_epi64(sum, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(lanes, 1)));
    }
    return sum;
}

MORVANE_AVX2 int64_t outputSumAVX2(const int16_t* us, const int16_t* them, const int16_t* outputWeights) {
    __m256i sum = clippedSquareSum(_mm256_setzero_si256(), us, outputWeights);
    sum = clippedSquareSum(sum, them, outputWeights + NNUE_HIDDEN);
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    half = _mm_add_epi64(half, _mm_unpackhi_epi64(half, half));
    return _mm_cvtsi128_si64(half);
}

}  // namespace

const NetKernels AVX2_NET_KERNELS = {updateRowsAVX2, outputSumAVX2};
#else
const NetKernels AVX2_NET_KERNELS = {nullptr, nullptr};
#endif
