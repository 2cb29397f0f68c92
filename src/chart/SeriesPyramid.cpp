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

// Extremes of a short contiguous run, in four independent chains: a single
// running min/max makes every element wait for the one before.
template <typename Entry, typename Lo, typename Hi>
void AddRun(const Entry* p, std::size_t count, MinMax& result, Lo lo, Hi hi) {
  using K = decltype(lo(*p));
  K mn[4] = {kHighest<K>, kHighest<K>, kHighest<K>, kHighest<K>};
  K mx[4] = {kLowest<K>, kLowest<K>, kLowest<K>, kLowest<K>};
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    for (std::size_t j = 0; j < 4; ++j) {
      const K l = lo(p[k + j]);
      const K h = hi(p[k + j]);
      mn[j] = l < mn[j] ? l : mn[j];
      mx[j] = h > mx[j] ? h : mx[j];
    }
  }
  for (; k < count; ++k) {
    const K l = lo(p[k]);
    const K h = hi(p[k]);
    mn[0] = l < mn[0] ? l : mn[0];
    mx[0] = h > mx[0] ? h : mx[0];
  }
  result.Add(MinMax{static_cast<double>(std::min(std::min(mn[0], mn[1]), std::min(mn[2], mn[3]))),
                    static_cast<double>(std::max(std::max(mx[0], mx[1]), std::max(mx[2], mx[3])))});
}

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
  if constexpr (kHasEdges) {
    if (m_values.Size() % BlockSpan(kEdgeLevel) == 0) AddEdges();
  }
}

template <typename Value>
void SeriesPyramid<Value>::AddEdges() {
  if constexpr (kHasEdges) {
    // An edge block just completed, and with it its groups' level-1 entries.
    constexpr std::size_t kGroups = BlockSpan(kEdgeLevel - 1);
    const Entry* groups = m_levels[0].RunFrom(m_levels[0].Size() - kGroups);
    EdgeExtremes16* edges = m_edges.Grow(kGroups);
    std::uint16_t lo = 0xFFFF;
    std::uint16_t hi = 0;
    for (std::size_t j = 0; j < kGroups; ++j) {
      edges[j].headMin = lo;
      edges[j].headMax = hi;
      lo = std::min(lo, groups[j].min);
      hi = std::max(hi, groups[j].max);
    }
    lo = 0xFFFF;
    hi = 0;
    for (std::size_t j = kGroups; j-- > 0;) {
      edges[j].tailMin = lo;
      edges[j].tailMax = hi;
      lo = std::min(lo, groups[j].min);
      hi = std::max(hi, groups[j].max);
    }
  }
}

template <typename Value>
void SeriesPyramid<Value>::Clear() {
  m_values.Clear();
  m_levels.clear();
  m_edges.Clear();
}

template <typename Value>
void SeriesPyramid<Value>::AddLevelRun(std::size_t level, std::size_t from, std::size_t to,
                                       MinMax& result) const {
  // [from, to) never crosses a kFanOut boundary, so it lies in one chunk.
  if (from >= to) return;
  if constexpr (std::is_same_v<Value, std::uint16_t>) {
    if (level == 0) {
      // The whole group may be read: a chunk holds whole groups.
      const std::size_t group = from & ~(kFanOut - 1);
      result.Add(GroupExtremes16(m_values.RunFrom(group), from - group, to - group));
    } else {
      result.Add(EntryExtremes16(m_levels[level - 1].RunFrom(from), to - from));
    }
    return;
  }
  if (level == 0) {
    const auto key = [](Value v) { return KeyOf(v); };
    AddRun(m_values.RunFrom(from), to - from, result, key, key);
  } else {
    AddRun(
        m_levels[level - 1].RunFrom(from), to - from, result, [](const Entry& m) { return m.min; },
        [](const Entry& m) { return m.max; });
  }
}

template <typename Value>
MinMax SeriesPyramid<Value>::RangeMinMax(std::size_t a, std::size_t b) const {
  MinMax result;
  if (b > Count()) b = Count();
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
