#pragma once

// The values of one series in one representation, and the min/max pyramid
// above them: level 1 holds the minimum and maximum of every complete block
// of kFanOut values, level 2 of every kFanOut level-1 entries, and so on.
// SeriesStore keeps its values as 16-bit integers while they all are (as a
// sensor's channels are), and as doubles once one is not.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "chart/ChunkedVector.h"
#include "chart/MinMax.h"
#include "chart/NarrowScan.h"  // Extremes16: a pyramid entry over 16-bit values

namespace capmon::chart {

// A pyramid entry: the extremes of a block, by order key.
template <typename Value>
using BlockExtremes = std::conditional_t<std::is_same_v<Value, double>, MinMax, Extremes16>;

template <typename Value>  // std::uint16_t or double
class SeriesPyramid {
 public:
  static constexpr unsigned kFanOutBits = 4;
  static constexpr std::size_t kFanOut = std::size_t{1} << kFanOutBits;
  using Entry = BlockExtremes<Value>;
  // 16-bit ranges up to this long are scanned, not looked up.
  static constexpr std::size_t kDirectScan = 256;

  // Amortised O(1): an entry is built once, when its block completes.
  void Append(Value y);
  void Clear();

  std::size_t Count() const { return m_values.Size(); }
  Value Y(std::size_t i) const { return m_values[i]; }
  // The values from i on, as far as they are contiguous: RunLength(i) of
  // them. Precondition: i < Count().
  const Value* RunFrom(std::size_t i) const { return m_values.RunFrom(i); }
  std::size_t RunLength(std::size_t i) const { return m_values.RunLength(i); }

  // Extremes (by order key) of [a, b), in O(kFanOut * log n).
  MinMax RangeMinMax(std::size_t a, std::size_t b) const;

 private:
  std::size_t LevelSize(std::size_t level) const {
    return level == 0 ? m_values.Size() : m_levels[level - 1].Size();
  }
  // Adds entries [from, to) of `level`, which lie inside one kFanOut group.
  void AddLevelRun(std::size_t level, std::size_t from, std::size_t to, MinMax& result) const;

  ChunkedVector<Value> m_values;
  std::vector<ChunkedVector<Entry>> m_levels;
};

extern template class SeriesPyramid<std::uint16_t>;
extern template class SeriesPyramid<double>;

}  // namespace capmon::chart
