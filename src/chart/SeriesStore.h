#pragma once

// The points of one line series. X is always the index of the point, so only
// the Y values are stored (exactly, as given). Above them sits a min/max
// pyramid: level 1 holds the minimum and maximum of every complete block of
// kFanOut values, level 2 of every kFanOut level-1 entries, and so on. A paint
// asks it for the extremes of one pixel column's index range in
// O(kFanOut * log n) instead of a scan of the range.
//
// Ordering: a NaN counts as minus infinity in the pyramid, so each query has
// one answer. The autoscale extremes skip non-finite values.

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "chart/AxisMapping.h"
#include "chart/ChunkedVector.h"

namespace capmon::chart {

struct MinMax {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();

  void Add(double v) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  void Add(const MinMax& o) {
    if (o.min < min) min = o.min;
    if (o.max > max) max = o.max;
  }
  bool operator==(const MinMax&) const = default;
};

// The value a Y takes in every comparison of the pyramid.
inline double OrderKey(double y) {
  return std::isnan(y) ? -std::numeric_limits<double>::infinity() : y;
}

class SeriesStore {
 public:
  static constexpr unsigned kFanOutBits = 4;
  static constexpr std::size_t kFanOut = std::size_t{1} << kFanOutBits;

  // Amortised O(1): a level-k entry is built once, when its block completes.
  void Append(double y);
  void Clear();

  std::size_t Count() const { return m_values.Size(); }
  // Precondition: i < Count().
  double Y(std::size_t i) const { return m_values[i]; }

  // Extremes (by OrderKey) of the values at indexes [a, b). Precondition:
  // a < b <= Count().
  MinMax RangeMinMax(std::size_t a, std::size_t b) const;

  // The extremes of neighbouring ranges at once: out[k] gets those of
  // [bounds[k], bounds[k + 1]) for k < columns, the same as RangeMinMax
  // would give, in much less time when the ranges are long. Precondition:
  // bounds rise strictly and bounds[columns] <= Count().
  //
  // With `pixels`, only what the extremes map to is exact: out[k].min and
  // .max are values of the range whose ToPixel is that of its true minimum
  // and maximum. A paint needs no more, and it lets most of the ragged ends
  // at the cuts go unread.
  void ColumnExtremes(const std::size_t* bounds, std::size_t columns, MinMax* out,
                      const AxisMapping* pixels = nullptr) const;

  // The smallest and largest finite value held, if any: what autoscale uses.
  std::optional<MinMax> FiniteMinMax() const;

 private:
  std::size_t LevelSize(std::size_t level) const {
    return level == 0 ? m_values.Size() : m_levels[level - 1].Size();
  }
  static std::size_t BlockSpan(std::size_t level) {
    return std::size_t{1} << (kFanOutBits * level);
  }
  // Adds entries [from, to) of `level`, which lie inside one kFanOut group.
  void AddLevelRun(std::size_t level, std::size_t from, std::size_t to, MinMax& result) const;
  // One step of a cut p inside a block of `level` (> 0): drops a side (sets
  // it to null) once that block cannot change what it holds (at `pixels`'
  // resolution, if given), else adds the block's children before p to *left
  // and from p on to *right, all but the one holding p. True when that child
  // is left to look into, a level down.
  bool CutStep(std::size_t p, std::size_t level, const AxisMapping* pixels, MinMax*& left,
               MinMax*& right) const;

  ChunkedVector<double> m_values;
  std::vector<ChunkedVector<MinMax>> m_levels;
  MinMax m_finite;
  bool m_hasFinite = false;
};

}  // namespace capmon::chart
