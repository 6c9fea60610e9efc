// Eight floats at once in the compiler's vector type (one AVX register where there is one), for
// the trainer's loops over the hidden layer and the parameter array.
#pragma once

#include <cmath>

#if defined(__AVX__)
#include <immintrin.h>
#endif

typedef float Lanes __attribute__((vector_size(32), aligned(32), __may_alias__));
// The same, at any float's address.
typedef float UnalignedLanes __attribute__((vector_size(32), aligned(4), __may_alias__));
constexpr int LANES = 8;

inline const Lanes* lanesAt(const float* p) { return reinterpret_cast<const Lanes*>(p); }
inline Lanes* lanesAt(float* p) { return reinterpret_cast<Lanes*>(p); }

// The correctly rounded square root of each lane, as std::sqrt gives it for one float.
inline Lanes squareRoot(Lanes x) {
#if defined(__AVX__)
    return reinterpret_cast<Lanes>(_mm256_sqrt_ps(reinterpret_cast<__m256>(x)));
#else
    for (int k = 0; k < LANES; k++) x[k] = std::sqrt(x[k]);
    return x;
#endif
}
inline float squareRoot(float x) { return std::sqrt(x); }
