#include "chart/SeriesPyramid.h"

#include <algorithm>
#include <limits>

namespace capmon::chart {

namespace {

// The key a stored value takes in the pyramid's comparisons.
double KeyOf(double y) { return OrderKey(y); }
std::uint16_t KeyOf(std::uint16_t y) { return y; }

template <typename K>
constexpr K kHighest = std::numeric_limits<K>::has_infinity ? std::numeric_limits<K>::infinity()
                                                            : std::numeric_limits<K>::max();
template <typename K>
constexpr K kLowest = std::numeric_limits<K>::has_infinity ? -std::numeric_limits<K>::infinity()
                                                           : std::numeric_limits<K>::lowest();

}  // namespace

template <typename Value>
void SeriesPyramid<Value>::Append(Value y) {
  m_values.PushBack(y);
  // Roll completed blocks up the pyramid. Every entry is built once, from
  // kFanOut entries below it, so the cost per append stays constant.
  std::size_t level = 0;
  while (LevelSize(level) % kFanOut == 0) {
    const std::size_t end = LevelSize(level);
    Entry block;
    block.min = kHighest<decltype(block.min)>;
    block.max = kLowest<decltype(block.max)>;
    if (level == 0) {
      const Value* run = m_values.RunFrom(end - kFanOut);  // kFanOut divides a chunk
      for (std::size_t k = 0; k < kFanOut; ++k) {
        const auto key = KeyOf(run[k]);
        block.min = std::min(block.min, key);
        block.max = std::max(block.max, key);
      }
    } else {
      const auto& below = m_levels[level - 1];
      for (std::size_t k = end - kFanOut; k < end; ++k) {
        block.min = std::min(block.min, below[k].min);
        block.max = std::max(block.max, below[k].max);
      }
    }
    if (m_levels.size() == level) m_levels.emplace_back();
    m_levels[level].PushBack(block);
    ++level;
  }
}

template <typename Value>
void SeriesPyramid<Value>::Clear() {
  m_values.Clear();
  m_levels.clear();
}

template <typename Value>
void SeriesPyramid<Value>::AddLevelRun(std::size_t level, std::size_t from, std::size_t to,
                                       MinMax& result) const {
  // [from, to) never crosses a kFanOut boundary, so it lies in one chunk.
  if (from >= to) return;
  if constexpr (std::is_same_v<Value, std::uint16_t>) {
    const Extremes16 e = level == 0 ? ScanExtremes16(m_values.RunFrom(from), to - from)
                                    : ScanEntries16(m_levels[level - 1].RunFrom(from), to - from);
    result.Add(MinMax{static_cast<double>(e.min), static_cast<double>(e.max)});
    return;
  }
  if (level == 0) {
    const Value* run = m_values.RunFrom(from);
    for (std::size_t k = 0; k < to - from; ++k) {
      const double key = KeyOf(run[k]);
      result.Add(MinMax{key, key});
    }
  } else {
    const Entry* run = m_levels[level - 1].RunFrom(from);
    for (std::size_t k = 0; k < to - from; ++k) {
      result.Add(MinMax{static_cast<double>(run[k].min), static_cast<double>(run[k].max)});
    }
  }
}

namespace {

// Extremes of the 16-bit values [a, b) by a plain scan, chunk run by chunk
// run.
template <typename Values>
MinMax ScanNarrow(const Values& values, std::size_t a, std::size_t b) {
  std::uint16_t lo = 0xFFFF;
  std::uint16_t hi = 0;
  while (a < b) {
    const std::size_t n = std::min(b - a, values.RunLength(a));
    const Extremes16 e = ScanExtremes16(values.RunFrom(a), n);
    lo = std::min(lo, e.min);
    hi = std::max(hi, e.max);
    a += n;
  }
  return {static_cast<double>(lo), static_cast<double>(hi)};
}

}  // namespace

template <typename Value>
MinMax SeriesPyramid<Value>::RangeMinMax(std::size_t a, std::size_t b) const {
  MinMax result;
  if (b > Count()) b = Count();
  if constexpr (std::is_same_v<Value, std::uint16_t>) {
    // A column of up to a few hundred values is read faster straight from
    // the values than through the ragged ends of two or three levels.
    // Measured in README.md ("direct scan").
    if (a < b && b - a <= kDirectScan) return ScanNarrow(m_values, a, b);
  }
  // The ragged ends of each level, kept for after the aligned middle: once
  // the middle's extremes are known, a ragged run whose enclosing block lies
  // inside them cannot change the result, and the low levels (the values
  // and level 1, far too large to stay in cache) are mostly never read.
  struct Run {
    std::size_t level;
    std::size_t from;
    std::size_t to;
  };
  Run runs[2 * (sizeof(std::size_t) * 8 / kFanOutBits + 1)];
  std::size_t runCount = 0;
  std::size_t lo = a;
  std::size_t hi = b;
  constexpr std::size_t kMask = kFanOut - 1;
  for (std::size_t level = 0; lo < hi; ++level) {
    if (level == m_levels.size()) {  // the top level has fewer than kFanOut entries
      AddLevelRun(level, lo, hi, result);
      break;
    }
    // The ragged ends at this level; the aligned middle goes up one level,
    // where its blocks are complete because hi never exceeds this level's size.
    const std::size_t loUp = std::min(hi, (lo + kMask) & ~kMask);
    if (loUp == hi) {
      AddLevelRun(level, lo, hi, result);
      break;
    }
    if (lo < loUp) runs[runCount++] = {level, lo, loUp};
    const std::size_t hiDown = hi & ~kMask;
    if (hiDown < hi) runs[runCount++] = {level, hiDown, hi};
    lo = loUp >> kFanOutBits;
    hi = hiDown >> kFanOutBits;
  }
  // Widest blocks first, so the tests below prune as much as they can.
  while (runCount > 0) {
    const Run& r = runs[--runCount];
    // The run lies inside one block of the level above; that block exists
    // unless the run is the unfinished tail of its level.
    const std::size_t parent = r.from >> kFanOutBits;
    if (parent < LevelSize(r.level + 1)) {
      const Entry& p = m_levels[r.level][parent];
      if (p.min >= result.min && p.max <= result.max) continue;
    }
    AddLevelRun(r.level, r.from, r.to, result);
  }
  return result;
}

template class SeriesPyramid<std::uint16_t>;
template class SeriesPyramid<double>;

}  // namespace capmon::chart
