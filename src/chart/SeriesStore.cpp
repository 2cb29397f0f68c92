#include "chart/SeriesStore.h"

#include <algorithm>

namespace capmon::chart {

void SeriesStore::Append(double y) {
  m_values.PushBack(y);
  if (std::isfinite(y)) {
    m_finite.Add(y);
    m_hasFinite = true;
  }

  // Roll completed blocks up the pyramid. Every entry is built once, from
  // kFanOut entries below it, so the cost per append stays constant.
  std::size_t level = 0;
  while (LevelSize(level) % kFanOut == 0) {
    const std::size_t end = LevelSize(level);
    MinMax block;
    if (level == 0) {
      const double* run = m_values.RunFrom(end - kFanOut);  // kFanOut divides a chunk
      for (std::size_t k = 0; k < kFanOut; ++k) {
        const double key = OrderKey(run[k]);
        block.Add(MinMax{key, key});
      }
    } else {
      const auto& below = m_levels[level - 1];
      for (std::size_t k = end - kFanOut; k < end; ++k) block.Add(below[k]);
    }
    if (m_levels.size() == level) m_levels.emplace_back();
    m_levels[level].PushBack(block);
    ++level;
  }
}

void SeriesStore::Clear() {
  m_values.Clear();
  m_levels.clear();
  m_finite = MinMax{};
  m_hasFinite = false;
}

namespace {

// Extremes of a short contiguous run, in four independent chains: a single
// running min/max makes every element wait for the one before.
template <typename Entry, typename Lo, typename Hi>
void AddRun(const Entry* p, std::size_t count, MinMax& result, Lo lo, Hi hi) {
  double mn[4] = {result.min, result.min, result.min, result.min};
  double mx[4] = {result.max, result.max, result.max, result.max};
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    for (std::size_t j = 0; j < 4; ++j) {
      const double l = lo(p[k + j]);
      const double h = hi(p[k + j]);
      mn[j] = l < mn[j] ? l : mn[j];
      mx[j] = h > mx[j] ? h : mx[j];
    }
  }
  for (; k < count; ++k) {
    const double l = lo(p[k]);
    const double h = hi(p[k]);
    mn[0] = l < mn[0] ? l : mn[0];
    mx[0] = h > mx[0] ? h : mx[0];
  }
  result.min = std::min(std::min(mn[0], mn[1]), std::min(mn[2], mn[3]));
  result.max = std::max(std::max(mx[0], mx[1]), std::max(mx[2], mx[3]));
}

}  // namespace

void SeriesStore::AddLevelRun(std::size_t level, std::size_t from, std::size_t to,
                              MinMax& result) const {
  // [from, to) never crosses a kFanOut boundary, so it lies in one chunk.
  if (from >= to) return;
  if (level == 0) {
    AddRun(m_values.RunFrom(from), to - from, result, OrderKey, OrderKey);
  } else {
    AddRun(
        m_levels[level - 1].RunFrom(from), to - from, result, [](const MinMax& m) { return m.min; },
        [](const MinMax& m) { return m.max; });
  }
}

MinMax SeriesStore::RangeMinMax(std::size_t a, std::size_t b) const {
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
      const MinMax& p = m_levels[r.level][parent];
      if (p.min >= result.min && p.max <= result.max) continue;
    }
    AddLevelRun(r.level, r.from, r.to, result);
  }
  return result;
}

std::optional<MinMax> SeriesStore::FiniteMinMax() const {
  if (!m_hasFinite) return std::nullopt;
  return m_finite;
}

}  // namespace capmon::chart
