#pragma once

// Data value -> integer pixel for one axis. Every path that draws a series
// (the reduced one and the draw-every-point reference) goes through ToPixel,
// or its two-at-once and comparing forms, which agree with it exactly, so
// they snap each point to the same pixel. ToPixel is monotone: a larger value
// never maps to a smaller pixel (a smaller one when inverted), which the
// column bookkeeping and the column extremes rely on.

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>

namespace capmon::chart {

// Pixel coordinates are clamped to +-2^24: far outside any plot, and small
// enough that the rasteriser's fixed-point arithmetic never overflows.
inline constexpr int kCoordinateLimit = 1 << 24;

class AxisMapping {
 public:
  // Maps lo to pixel 0 and hi to pixel pixels-1 (swapped when inverted, as
  // for a Y axis whose values grow upwards). A range that is empty, reversed
  // or not finite is replaced by [lo, lo + 1] so the mapping always exists.
  AxisMapping(double lo, double hi, int pixels, bool inverted) : m_inverted(inverted) {
    if (!std::isfinite(lo)) lo = 0.0;
    if (!std::isfinite(hi) || !(hi > lo) || !std::isfinite(hi - lo)) hi = lo + 1.0;
    m_lo = lo;
    m_hi = hi;
    const double steps = pixels > 1 ? static_cast<double>(pixels - 1) : 1.0;
    m_scale = steps / (hi - lo);
    if (!(m_scale > 0.0) || !std::isfinite(m_scale)) m_scale = 1.0;
  }

  // NaN maps like minus infinity, matching the pyramid's ordering.
  int ToPixel(double v) const {
    if (std::isnan(v)) v = -std::numeric_limits<double>::infinity();
    const double t = Position(v);
    if (!(t < kCoordinateLimit)) return kCoordinateLimit;
    if (!(t > -kCoordinateLimit)) return -kCoordinateLimit;
    // floor(t) for |t| < 2^24: truncate, then step down for negative
    // fractions (std::floor is a long instruction sequence on baseline x86-64).
    const int truncated = static_cast<int>(t);
    return truncated - (static_cast<double>(truncated) > t ? 1 : 0);
  }

  // ToPixel of two values at once, with the same result for each; what a
  // paint maps four times in every column.
  void ToPixels(double a, double b, int& pa, int& pb) const {
#if defined(__SSE2__)
    const __m128d minusInf = _mm_set1_pd(-std::numeric_limits<double>::infinity());
    __m128d v = _mm_set_pd(b, a);
    const __m128d nan = _mm_cmpunord_pd(v, v);
    v = _mm_or_pd(_mm_and_pd(nan, minusInf), _mm_andnot_pd(nan, v));
    const __m128d d =
        m_inverted ? _mm_sub_pd(_mm_set1_pd(m_hi), v) : _mm_sub_pd(v, _mm_set1_pd(m_lo));
    __m128d t = _mm_add_pd(_mm_mul_pd(d, _mm_set1_pd(m_scale)), _mm_set1_pd(0.5));
    // Clamp as ToPixel does (t is not NaN here, but inf - inf can be).
    const __m128d limit = _mm_set1_pd(kCoordinateLimit);
    const __m128d over = _mm_cmpnlt_pd(t, limit);
    t = _mm_or_pd(_mm_and_pd(over, limit), _mm_andnot_pd(over, t));
    const __m128d under = _mm_cmpngt_pd(t, _mm_sub_pd(_mm_setzero_pd(), limit));
    t = _mm_or_pd(_mm_and_pd(under, _mm_sub_pd(_mm_setzero_pd(), limit)), _mm_andnot_pd(under, t));
    // floor: truncate, then step down where that went up.
    const __m128i truncated = _mm_cvttpd_epi32(t);
    const __m128d up = _mm_cmpgt_pd(_mm_cvtepi32_pd(truncated), t);
    const __m128i result = _mm_add_epi32(truncated, _mm_shuffle_epi32(_mm_castpd_si128(up), 0x08));
    pa = _mm_cvtsi128_si32(result);
    pb = _mm_cvtsi128_si32(_mm_srli_si128(result, 4));
#else
    pa = ToPixel(a);
    pb = ToPixel(b);
#endif
  }

  // ToPixel(v) <= pixel, without rounding: for a v that is not NaN and a
  // pixel inside the clamp range, as the column search's hot loop needs.
  bool AtOrBefore(double v, int pixel) const { return Position(v) < pixel + 1.0; }

  // The value at a (fractional) pixel position: the inverse of ToPixel
  // before rounding.
  double ToValue(double pixel) const {
    return m_inverted ? m_hi - pixel / m_scale : m_lo + pixel / m_scale;
  }

  double Lo() const { return m_lo; }
  double Hi() const { return m_hi; }
  double PixelsPerUnit() const { return m_scale; }

 private:
  // The pixel position before rounding; monotone in v.
  double Position(double v) const { return (m_inverted ? (m_hi - v) : (v - m_lo)) * m_scale + 0.5; }

  double m_lo = 0.0;
  double m_hi = 1.0;
  double m_scale = 1.0;
  bool m_inverted = false;
};

}  // namespace capmon::chart
