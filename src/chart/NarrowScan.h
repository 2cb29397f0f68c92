#pragma once

// Extremes of a contiguous run of 16-bit values: what a pixel column of a few
// dozen to a few hundred points costs (SeriesPyramid's direct scan, and the
// reduction's columns).

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace capmon::chart {

struct Extremes16 {
  std::uint16_t min;
  std::uint16_t max;
};

// Precondition: n >= 1.
inline Extremes16 ScanExtremes16(const std::uint16_t* v, std::size_t n) {
#if defined(__SSE2__)
  // SSE2 has signed 16-bit extremes only: values are biased by 2^15, which
  // keeps their order, and eight are read at a time, the last eight
  // overlapping the ones before rather than a scalar tail. What the
  // compiler made of a plain loop (unsigned emulation, then up to seven
  // scalar steps) was half the reduction at 3*10^4 points per series
  // (README.md, "column scan").
  if (n >= 8) {
    const __m128i bias = _mm_set1_epi16(-32768);
    const auto load = [&](std::size_t k) {
      return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k)), bias);
    };
    __m128i lo = load(0);
    __m128i hi = lo;
    for (std::size_t k = 8; k + 8 < n; k += 8) {
      const __m128i x = load(k);
      lo = _mm_min_epi16(lo, x);
      hi = _mm_max_epi16(hi, x);
    }
    const __m128i last = load(n - 8);
    lo = _mm_min_epi16(lo, last);
    hi = _mm_max_epi16(hi, last);
    lo = _mm_min_epi16(lo, _mm_shuffle_epi32(lo, 0x4E));
    hi = _mm_max_epi16(hi, _mm_shuffle_epi32(hi, 0x4E));
    lo = _mm_min_epi16(lo, _mm_shuffle_epi32(lo, 0xB1));
    hi = _mm_max_epi16(hi, _mm_shuffle_epi32(hi, 0xB1));
    lo = _mm_min_epi16(lo, _mm_shufflelo_epi16(lo, 0xB1));
    hi = _mm_max_epi16(hi, _mm_shufflelo_epi16(hi, 0xB1));
    return {static_cast<std::uint16_t>(_mm_cvtsi128_si32(lo) ^ 0x8000),
            static_cast<std::uint16_t>(_mm_cvtsi128_si32(hi) ^ 0x8000)};
  }
#endif
  Extremes16 e{v[0], v[0]};
  for (std::size_t k = 1; k < n; ++k) {
    if (v[k] < e.min) e.min = v[k];
    if (v[k] > e.max) e.max = v[k];
  }
  return e;
}

}  // namespace capmon::chart
