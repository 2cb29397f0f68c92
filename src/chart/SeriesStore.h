#pragma once

// The points of one line series. X is always the index of the point, so only
// the Y values are stored (exactly, as given), with a min/max pyramid above
// them (see SeriesPyramid.h): a paint asks it for the extremes of one pixel
// column's index range in O(kFanOut * log n) instead of a scan of the range.
//
// Values are held as 16-bit integers for as long as every one is such an
// integer, which a sensor's channels always are, and as doubles from the
// first that is not: all held so far are converted then, once.
//
// The layers (pyramid, its pruning, 16-bit values, chunks), what each buys at
// 10^7 points per series and how to measure it: README.md in this folder.
//
// Ordering: a NaN counts as minus infinity in the pyramid, so each query has
// one answer. The autoscale extremes skip non-finite values.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "chart/MinMax.h"
#include "chart/SeriesPyramid.h"

namespace capmon::chart {

class SeriesStore {
 public:
  // Amortised O(1): a pyramid entry is built once, when its block completes.
  // The first value that is not a 16-bit integer costs O(Count()) once.
  void Append(double y);
  void Clear();

  std::size_t Count() const { return m_wide ? m_doubles.Count() : m_narrow.Count(); }
  // Precondition: i < Count().
  double Y(std::size_t i) const { return m_wide ? m_doubles.Y(i) : m_narrow.Y(i); }

  // f(the values in their representation, a SeriesPyramid): for loops over
  // many values, which then pay the representation's branch once.
  template <typename F>
  decltype(auto) VisitValues(F&& f) const {
    return m_wide ? f(m_doubles) : f(m_narrow);
  }

  // Extremes (by OrderKey) of the values at indexes [a, b), in
  // O(kFanOut * log n). Precondition: a < b <= Count().
  MinMax RangeMinMax(std::size_t a, std::size_t b) const {
    return m_wide ? m_doubles.RangeMinMax(a, b) : m_narrow.RangeMinMax(a, b);
  }

  // The smallest and largest finite value held, if any: what autoscale uses.
  std::optional<MinMax> FiniteMinMax() const;

 private:
  void Widen();

  SeriesPyramid<std::uint16_t> m_narrow;
  SeriesPyramid<double> m_doubles;
  bool m_wide = false;
  MinMax m_finite;
  bool m_hasFinite = false;
};

}  // namespace capmon::chart
