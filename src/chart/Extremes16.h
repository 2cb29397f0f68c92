#pragma once

// Extremes of 16-bit values and of 16-bit pyramid entries, eight lanes at a
// time where SSE2 is there: the runs a paint adds up are short, and a scalar
// chain of compares is most of their cost.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chart/MinMax.h"

namespace capmon::chart {

struct Extremes16 {
  std::uint16_t min;
  std::uint16_t max;
};

#if defined(__SSE2__)
namespace simd16 {

// Signed 16-bit compares order the values once their top bit is flipped;
// the maximum is the minimum of the complement.
inline __m128i Flip(__m128i v) {
  return _mm_xor_si128(v, _mm_set1_epi16(std::numeric_limits<std::int16_t>::min()));
}
inline __m128i Not(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi16(-1)); }
// Lane 0 (and, with `pairs`, lane 1 as well) of the minimum over lanes
// that are 1 apart (2 apart with `pairs`).
inline int LowestLane(__m128i x, bool pairs) {
  x = _mm_min_epi16(x, _mm_srli_si128(x, 8));
  x = _mm_min_epi16(x, _mm_srli_si128(x, 4));
  if (!pairs) x = _mm_min_epi16(x, _mm_srli_si128(x, 2));
  return _mm_cvtsi128_si32(x);
}
inline double Unflip(int lane) { return static_cast<double>((lane & 0xFFFF) ^ 0x8000); }
inline double UnflipNot(int lane) { return static_cast<double>((~lane & 0xFFFF) ^ 0x8000); }

}  // namespace simd16
#endif

// The extremes of group[from, to), 0 <= from < to <= 16, where all 16
// values of the group may be read (those outside the range count for
// nothing, whatever they hold).
inline MinMax GroupExtremes16(const std::uint16_t* group, std::size_t from, std::size_t to) {
#if defined(__SSE2__)
  using namespace simd16;
  const __m128i v0 = Flip(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group)));
  const __m128i v1 = Flip(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 8)));
  const __m128i lane0 = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i lane1 = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i a = _mm_set1_epi16(static_cast<std::int16_t>(from - 1));
  const __m128i b = _mm_set1_epi16(static_cast<std::int16_t>(to));
  const __m128i in0 = _mm_and_si128(_mm_cmpgt_epi16(lane0, a), _mm_cmplt_epi16(lane0, b));
  const __m128i in1 = _mm_and_si128(_mm_cmpgt_epi16(lane1, a), _mm_cmplt_epi16(lane1, b));
  const __m128i none = _mm_set1_epi16(std::numeric_limits<std::int16_t>::max());
  const auto pick = [&](__m128i mask, __m128i v) {
    return _mm_or_si128(_mm_and_si128(mask, v), _mm_andnot_si128(mask, none));
  };
  const int lo = LowestLane(_mm_min_epi16(pick(in0, v0), pick(in1, v1)), false);
  const int hi = LowestLane(_mm_min_epi16(pick(in0, Not(v0)), pick(in1, Not(v1))), false);
  return {Unflip(lo), UnflipNot(hi)};
#else
  MinMax m;
  for (std::size_t i = from; i < to; ++i) m.Add(static_cast<double>(group[i]));
  return m;
#endif
}

// The extremes of n neighbouring entries (none when n is 0).
inline MinMax EntryExtremes16(const Extremes16* p, std::size_t n) {
  MinMax m;
  std::size_t i = 0;
#if defined(__SSE2__)
  using namespace simd16;
  if (n >= 4) {
    // Four entries a register, (min, max) in lane pairs: the minimum of the
    // values lands in lane 0, that of the complements in lane 1.
    __m128i lo = _mm_set1_epi16(std::numeric_limits<std::int16_t>::max());
    __m128i hi = lo;
    for (; i + 4 <= n; i += 4) {
      const __m128i v = Flip(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
      lo = _mm_min_epi16(lo, v);
      hi = _mm_min_epi16(hi, Not(v));
    }
    m = {Unflip(LowestLane(lo, true)), UnflipNot(LowestLane(hi, true) >> 16)};
  }
#endif
  for (; i < n; ++i) m.Add(MinMax{static_cast<double>(p[i].min), static_cast<double>(p[i].max)});
  return m;
}

// Extremes packed so that combining two takes one signed 16-bit minimum per
// lane, with no conversion and no branch: a (min, max) pair is the 32 bits
// (min ^ 0x8000) | (max ^ 0x7FFF) << 16, the lanes' signed order following
// min's and running against max's. Extremes16 and a head or tail of
// EdgeExtremes16 (see SeriesPyramid.h) pack by one exclusive or, and the
// empty (0xFFFF, 0) they use for "none" packs to kNone, which combines as
// nothing.
namespace packed16 {

inline constexpr std::uint32_t kKey = 0x7FFF8000u;
inline constexpr std::uint32_t kNone = 0x7FFF7FFFu;

inline std::uint32_t Combine(std::uint32_t a, std::uint32_t b) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_min_epi16(
      _mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)))));
#else
  const auto lane = [](std::uint32_t v, int k) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v >> (16 * k)));
  };
  std::uint32_t r = 0;
  for (int k = 0; k < 2; ++k) {
    const std::int16_t m = std::min(lane(a, k), lane(b, k));
    r |= static_cast<std::uint32_t>(static_cast<std::uint16_t>(m)) << (16 * k);
  }
  return r;
#endif
}

inline std::uint32_t Pack(std::uint16_t min, std::uint16_t max) {
  return (std::uint32_t{min} | std::uint32_t{max} << 16) ^ kKey;
}

// Precondition: p packs at least one value.
inline MinMax Unpack(std::uint32_t p) {
  p ^= kKey;
  return {static_cast<double>(p & 0xFFFFu), static_cast<double>(p >> 16)};
}

// The packed extremes of n neighbouring entries (kNone when n is 0).
inline std::uint32_t Entries(const Extremes16* p, std::size_t n) {
  std::size_t i = 0;
  std::uint32_t r = kNone;
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i key = _mm_set1_epi32(static_cast<int>(kKey));
    __m128i acc = _mm_set1_epi32(static_cast<int>(kNone));
    for (; i + 4 <= n; i += 4) {
      acc = _mm_min_epi16(
          acc, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), key));
    }
    acc = _mm_min_epi16(acc, _mm_srli_si128(acc, 8));
    acc = _mm_min_epi16(acc, _mm_srli_si128(acc, 4));
    r = static_cast<std::uint32_t>(_mm_cvtsi128_si32(acc));
  }
#endif
  for (; i < n; ++i) {
    r = Combine(r, Pack(p[i].min, p[i].max));
  }
  return r;
}

}  // namespace packed16

}  // namespace capmon::chart
