#pragma once

// Data value -> integer pixel for one axis. Every path that draws a series
// (the reduced one and the draw-every-point reference) goes through ToPixel,
// or its two-at-once and comparing forms, which agree with it exactly, so
// they snap each point to the same pixel. ToPixel is monotone: a larger value
// never maps to a smaller pixel (a smaller one when inverted), which the
// column bookkeeping and the column extremes rely on.

#include <cmath>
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
    pa = ToPixel(a);
    pb = ToPixel(b);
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

  // Equal mappings map every value to the same pixel.
  bool operator==(const AxisMapping&) const = default;

 private:
  // The pixel position before rounding; monotone in v.
  double Position(double v) const { return (m_inverted ? (m_hi - v) : (v - m_lo)) * m_scale + 0.5; }

  double m_lo = 0.0;
  double m_hi = 1.0;
  double m_scale = 1.0;
  bool m_inverted = false;
};

}  // namespace capmon::chart
