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

#if defined(__SSE2__)
// The lane-wise extremes of the n >= kPerLoad items at p, kPerLoad to a
// 16-byte load, folded down to one 32-bit lane. SSE2 has signed 16-bit
// extremes only: values are biased by 2^15, which keeps their order. The
// last load overlaps the ones before rather than leaving a scalar tail.
template <std::size_t kPerLoad, class Item>
inline void ScanLanes(const Item* p, std::size_t n, __m128i& lo, __m128i& hi) {
  static_assert(sizeof(Item) * kPerLoad == 16);
  const __m128i bias = _mm_set1_epi16(-32768);
  const auto load = [&](std::size_t k) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), bias);
  };
  lo = load(0);
  hi = lo;
  for (std::size_t k = kPerLoad; k + kPerLoad < n; k += kPerLoad) {
    const __m128i x = load(k);
    lo = _mm_min_epi16(lo, x);
    hi = _mm_max_epi16(hi, x);
  }
  const __m128i last = load(n - kPerLoad);
  lo = _mm_min_epi16(lo, last);
  hi = _mm_max_epi16(hi, last);
  lo = _mm_min_epi16(lo, _mm_shuffle_epi32(lo, 0x4E));
  hi = _mm_max_epi16(hi, _mm_shuffle_epi32(hi, 0x4E));
  lo = _mm_min_epi16(lo, _mm_shuffle_epi32(lo, 0xB1));
  hi = _mm_max_epi16(hi, _mm_shuffle_epi32(hi, 0xB1));
}
#endif

// Precondition: n >= 1.
inline Extremes16 ScanExtremes16(const std::uint16_t* v, std::size_t n) {
#if defined(__SSE2__)
  // Eight values a load. What the compiler made of a plain loop (unsigned
  // emulation, then up to seven scalar steps) was half the reduction at
  // 3*10^4 points per series (README.md, "column scan").
  if (n >= 8) {
    __m128i lo;
    __m128i hi;
    ScanLanes<8>(v, n, lo, hi);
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

// Extremes of a run of pyramid entries: the least min and the greatest max.
// Precondition: n >= 1.
inline Extremes16 ScanEntries16(const Extremes16* e, std::size_t n) {
#if defined(__SSE2__)
  // Four entries a load, min and max interleaved. A scalar loop through
  // doubles (what RangeMinMax did) was 40 % of BM_Reduce/1000000.
  if (n >= 4) {
    __m128i lo;
    __m128i hi;
    ScanLanes<4>(e, n, lo, hi);
    // The lane is one entry: the min half of the one, the max half of the
    // other.
    const auto lane = [](__m128i x) { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(x)); };
    return {static_cast<std::uint16_t>((lane(lo) & 0xFFFF) ^ 0x8000),
            static_cast<std::uint16_t>((lane(hi) >> 16) ^ 0x8000)};
  }
#endif
  Extremes16 r = e[0];
  for (std::size_t k = 1; k < n; ++k) {
    if (e[k].min < r.min) r.min = e[k].min;
    if (e[k].max > r.max) r.max = e[k].max;
  }
  return r;
}

}  // namespace capmon::chart
