#include "chart/SeriesStore.h"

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

MinMax SeriesStore::RangeMinMax(std::size_t a, std::size_t b) const {
  MinMax result;
  if (b > Count()) b = Count();
  std::size_t lo = a;
  std::size_t hi = b;
  std::size_t level = 0;
  while (lo < hi) {
    if (level == m_levels.size()) {
      for (std::size_t i = lo; i < hi; ++i) result.Add(Block(level, i));
      break;
    }
    // The ragged ends at this level; the aligned middle goes up one level,
    // where its blocks are complete because hi never exceeds this level's size.
    while (lo < hi && lo % kFanOut != 0) result.Add(Block(level, lo++));
    while (lo < hi && hi % kFanOut != 0) result.Add(Block(level, --hi));
    lo /= kFanOut;
    hi /= kFanOut;
    ++level;
  }
  return result;
}

std::optional<MinMax> SeriesStore::FiniteMinMax() const {
  if (!m_hasFinite) return std::nullopt;
  return m_finite;
}

}  // namespace capmon::chart
