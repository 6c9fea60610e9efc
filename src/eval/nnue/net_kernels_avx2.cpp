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

// clipped * weight fits 16 bits (181 * 127), so one multiply-add gives clipped^2 * weight in 32.
MORVANE_AVX2 __m256i clippedSquareSum(__m256i sum, const int16_t* values, const int16_t* weights) {
    const __m256i zero = _mm256_setzero_si256(), limit = _mm256_set1_epi16(NNUE_QA);
    for (int i = 0; i < NNUE_HIDDEN; i += LANES) {
        __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(values + i));
        v = _mm256_min_epi16(_mm256_max_epi16(v, zero), limit);
        __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_mullo_epi16(v, w), v));
    }
    return sum;
}

MORVANE_AVX2 int32_t outputSumAVX2(const int16_t* us, const int16_t* them, const int16_t* outputWeights) {
    __m256i sum = clippedSquareSum(_mm256_setzero_si256(), us, outputWeights);
    sum = clippedSquareSum(sum, them, outputWeights + NNUE_HIDDEN);
    __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0xB1));
    return _mm_cvtsi128_si32(half);
}

}  // namespace

const NetKernels AVX2_NET_KERNELS = {updateRowsAVX2, outputSumAVX2};
#else
const NetKernels AVX2_NET_KERNELS = {nullptr, nullptr};
#endif
