#pragma once

// The values of one series in one representation, and the min/max pyramid
// above them: level 1 holds the minimum and maximum of every complete block
// of kFanOut values, level 2 of every kFanOut level-1 entries, and so on.
// SeriesStore keeps its values as 16-bit integers while they all are (as a
// sensor's channels are: a quarter of the memory, and a quarter of the cache
// lines a paint reads), and as doubles once one is not.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "chart/AxisMapping.h"
#include "chart/ChunkedVector.h"
#include "chart/Extremes16.h"
#include "chart/MinMax.h"

namespace capmon::chart {

// For one group of kFanOut 16-bit values (what a level-1 entry covers): the
// extremes of the groups before it in its edge block (head) and of those
// after it (tail).
struct EdgeExtremes16 {
  std::uint16_t headMin;
  std::uint16_t headMax;
  std::uint16_t tailMin;
  std::uint16_t tailMax;
};

// A pyramid entry: the extremes of a block, by order key.
template <typename Value>
using BlockExtremes = std::conditional_t<std::is_same_v<Value, double>, MinMax, Extremes16>;

template <typename Value>  // std::uint16_t or double
class SeriesPyramid {
 public:
  static constexpr unsigned kFanOutBits = 4;
  static constexpr std::size_t kFanOut = std::size_t{1} << kFanOutBits;
  using Entry = BlockExtremes<Value>;
  // 16-bit values also keep an EdgeExtremes16 for every group in the blocks
  // of kEdgeLevel, once a block is complete: a range's ragged end inside
  // such a block is then one entry plus at most kFanOut values beside the
  // cut (in the cache line a paint reads there anyway, for the values at
  // the column's ends), where the pyramid needs a descent through three
  // levels: at millions of points, a wait on memory at each. Half a byte a
  // value.
  static constexpr std::size_t kEdgeLevel = 3;
  static constexpr bool kHasEdges = std::is_same_v<Value, std::uint16_t>;

  void Append(Value y);
  void Clear();

  std::size_t Count() const { return m_values.Size(); }
  Value Y(std::size_t i) const { return m_values[i]; }

  MinMax RangeMinMax(std::size_t a, std::size_t b) const;
  // See SeriesStore::ColumnExtremes.
  void ColumnExtremes(const std::size_t* bounds, std::size_t columns, MinMax* out,
                      const AxisMapping* pixels, double* ends) const;

 private:
  std::size_t LevelSize(std::size_t level) const {
    return level == 0 ? m_values.Size() : m_levels[level - 1].Size();
  }
  static constexpr std::size_t BlockSpan(std::size_t level) {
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
  // Settles a cut p inside a block of kEdgeLevel from the edge extremes, if
  // that block has them (it is complete): true when it did.
  bool EdgeStep(std::size_t p, MinMax* left, MinMax* right) const;
  void AddEdges();
  // The level whose blocks the columns are cut at: the widest that fits
  // twice into an average column (0: the values). Precondition: columns > 0.
  std::size_t CutLevel(const std::size_t* bounds, std::size_t columns) const;
  // The columns cut at the pyramid's levels, down to the values where needed.
  void PyramidColumns(const std::size_t* bounds, std::size_t columns, MinMax* out,
                      const AxisMapping* pixels) const;
  // The first m columns, those that end inside the complete edge blocks, when
  // they are long enough to be cut at kEdgeLevel: each cut then reads one
  // group of values and its edge extremes, and nothing else. Returns m.
  std::size_t EdgeColumns(const std::size_t* bounds, std::size_t columns, MinMax* out,
                          double* ends) const;

  ChunkedVector<Value> m_values;
  std::vector<ChunkedVector<Entry>> m_levels;
  ChunkedVector<EdgeExtremes16> m_edges;  // one per group of the complete edge blocks
};

template <>
std::size_t SeriesPyramid<std::uint16_t>::EdgeColumns(const std::size_t* bounds,
                                                      std::size_t columns, MinMax* out,
                                                      double* ends) const;

extern template class SeriesPyramid<std::uint16_t>;
extern template class SeriesPyramid<double>;

}  // namespace capmon::chart
