// The extremes of a run of neighbouring ranges, as a paint asks for them: one
// per pixel column. Each range is cut at the widest blocks that fit twice
// into an average one: the whole blocks inside it are read from that level
// (neighbouring ranges read neighbouring entries), and the ragged parts at
// each cut are found by one descent shared by the ranges on both sides. A
// descent stops as soon as the block it is in lies inside what both ranges
// already hold, which for real signals is nearly always at once: the large
// low levels, far outside the caches at millions of points, are mostly
// never read.

#include <algorithm>

#include "chart/SeriesStore.h"

namespace capmon::chart {

namespace {

bool Inside(const MinMax& block, const MinMax& held) {
  return block.min >= held.min && block.max <= held.max;
}

}  // namespace

void SeriesStore::AddCutParts(std::size_t p, std::size_t level, MinMax* left, MinMax* right) const {
  for (;; --level) {
    const std::size_t q = p >> (kFanOutBits * level);
    if (q < LevelSize(level)) {  // a complete block: it may settle both sides
      const MinMax& block = m_levels[level - 1][q];
      if (left != nullptr && Inside(block, *left)) left = nullptr;
      if (right != nullptr && Inside(block, *right)) right = nullptr;
      if (left == nullptr && right == nullptr) return;
    }
    // The children before the one holding p go left, the ones after it go
    // right, and so does that one if it starts at p.
    const std::size_t below = level - 1;
    const std::size_t base = q << kFanOutBits;
    const std::size_t c = (p >> (kFanOutBits * below)) & (kFanOut - 1);
    const bool startsAtP = (p & (BlockSpan(below) - 1)) == 0;
    if (left != nullptr) AddLevelRun(below, base, base + c, *left);
    if (right != nullptr) {
      const std::size_t to = std::min(base + kFanOut, LevelSize(below));
      AddLevelRun(below, base + c + (startsAtP ? 0 : 1), to, *right);
    }
    if (startsAtP) return;  // always so at level 0
  }
}

void SeriesStore::ColumnExtremes(const std::size_t* bounds, std::size_t columns,
                                 MinMax* out) const {
  if (columns == 0) return;
  const std::size_t average = (bounds[columns] - bounds[0]) / columns;
  std::size_t level = 0;
  while (level < m_levels.size() && 2 * BlockSpan(level + 1) <= average) ++level;
  if (level == 0) {
    for (std::size_t k = 0; k < columns; ++k) out[k] = RangeMinMax(bounds[k], bounds[k + 1]);
    return;
  }
  const unsigned shift = kFanOutBits * static_cast<unsigned>(level);
  const std::size_t mask = BlockSpan(level) - 1;
  // A range that ends in the block it starts in has no cut of its own.
  const auto cut = [&](std::size_t k) { return (bounds[k] >> shift) < (bounds[k + 1] >> shift); };

  // The whole blocks inside each range.
  for (std::size_t k = 0; k < columns; ++k) {
    out[k] = MinMax{};
    if (!cut(k)) {
      out[k] = RangeMinMax(bounds[k], bounds[k + 1]);
      continue;
    }
    std::size_t from = (bounds[k] + mask) >> shift;
    const std::size_t to = bounds[k + 1] >> shift;
    while (from < to) {  // a level-`level` run may cross a chunk
      const std::size_t groupEnd = std::min(to, (from | (kFanOut - 1)) + 1);
      AddLevelRun(level, from, groupEnd, out[k]);
      from = groupEnd;
    }
  }
  // The ragged parts at every bound that falls inside a block.
  for (std::size_t k = 0; k <= columns; ++k) {
    const std::size_t p = bounds[k];
    if ((p & mask) == 0) continue;
    MinMax* left = k > 0 && cut(k - 1) ? &out[k - 1] : nullptr;
    MinMax* right = k < columns && cut(k) ? &out[k] : nullptr;
    if (left != nullptr || right != nullptr) AddCutParts(p, level, left, right);
  }
}

}  // namespace capmon::chart
