// The extremes of a run of neighbouring ranges, as a paint asks for them: one
// per pixel column. Each range is cut at the widest blocks that fit twice
// into an average one: the whole blocks inside it are read from that level
// (neighbouring ranges read neighbouring entries), and the ragged parts at
// each cut are found by one descent shared by the ranges on both sides. A
// descent stops as soon as the block it is in lies inside what both ranges
// already hold, so the large low levels, far outside the caches at millions
// of points, are read only near cuts where a range's extremes lie (with a
// drifting signal, often). Ranges of thousands of 16-bit values take a
// shorter way still (SeriesEdgeColumns.cpp).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chart/SeriesPyramid.h"

namespace capmon::chart {

namespace {

template <typename Entry>
bool Inside(const Entry& block, const MinMax& held) {
  return block.min >= held.min && block.max <= held.max;
}

// Whether a block whose extremes map to rows `a` and `b` leaves the pixels of
// `held` as they are. The mapping is monotone, so such a block can only move
// an end of held to a value of the same pixel.
bool InsidePixels(int a, int b, const MinMax& held, const AxisMapping& pixels) {
  if (held.min > held.max) return false;  // nothing held yet
  int heldMin = 0;
  int heldMax = 0;
  pixels.ToPixels(held.min, held.max, heldMin, heldMax);
  const int lo = std::min(heldMin, heldMax);
  const int hi = std::max(heldMin, heldMax);
  return a >= lo && a <= hi && b >= lo && b <= hi;
}

// Extremes of n neighbouring entries (never NaN: the pyramid holds order
// keys), in two independent chains.
MinMax RunExtremes(const MinMax* p, std::size_t n) {
#if defined(__SSE2__)
  // Both halves of an entry in one register as (min, -max): one minimum
  // instruction per entry.
  const __m128d flipMax = _mm_set_pd(-0.0, 0.0);
  __m128d a = _mm_set1_pd(std::numeric_limits<double>::infinity());
  __m128d b = a;
  const double* d = &p[0].min;
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    a = _mm_min_pd(a, _mm_xor_pd(_mm_loadu_pd(d + 2 * i), flipMax));
    b = _mm_min_pd(b, _mm_xor_pd(_mm_loadu_pd(d + 2 * i + 2), flipMax));
  }
  if (i < n) a = _mm_min_pd(a, _mm_xor_pd(_mm_loadu_pd(d + 2 * i), flipMax));
  alignas(16) double r[2];
  _mm_store_pd(r, _mm_min_pd(a, b));
  return {r[0], -r[1]};
#else
  MinMax a;
  for (std::size_t i = 0; i < n; ++i) a.Add(p[i]);
  return a;
#endif
}

MinMax RunExtremes(const Extremes16* p, std::size_t n) { return EntryExtremes16(p, n); }

// The extremes of group[0, split) and of group[split, kGroupSize), split <
// kGroupSize, of a group of 16-bit values.
constexpr std::size_t kGroupSize = 16;
void SplitExtremes(const std::uint16_t* group, std::size_t split, MinMax* before, MinMax* after) {
  if (before != nullptr && split > 0) before->Add(GroupExtremes16(group, 0, split));
  if (after != nullptr) after->Add(GroupExtremes16(group, split, kGroupSize));
}

}  // namespace

// Inlined into the cut loop below: thousands of steps per paint.
template <typename Value>
[[gnu::always_inline]] inline bool SeriesPyramid<Value>::CutStep(std::size_t p, std::size_t level,
                                                                 const AxisMapping* pixels,
                                                                 MinMax*& left,
                                                                 MinMax*& right) const {
  const std::size_t q = p >> (kFanOutBits * level);
  if (q < LevelSize(level)) {  // a complete block: it may settle both sides
    const Entry& block = m_levels[level - 1][q];
    if (left != nullptr && Inside(block, *left)) left = nullptr;
    if (right != nullptr && Inside(block, *right)) right = nullptr;
    if (pixels != nullptr && (left != nullptr || right != nullptr)) {
      int a = 0;
      int b = 0;
      pixels->ToPixels(static_cast<double>(block.min), static_cast<double>(block.max), a, b);
      if (left != nullptr && InsidePixels(a, b, *left, *pixels)) left = nullptr;
      if (right != nullptr && InsidePixels(a, b, *right, *pixels)) right = nullptr;
    }
    if (left == nullptr && right == nullptr) return false;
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
  return !startsAtP;  // always done at level 0
}

template <typename Value>
[[gnu::always_inline]] inline bool SeriesPyramid<Value>::EdgeStep(std::size_t p, MinMax* left,
                                                                  MinMax* right) const {
  if constexpr (kHasEdges) {
    static_assert(kFanOut == kGroupSize);
    if (p >= m_edges.Size() << kFanOutBits) return false;  // the unfinished last block
    constexpr std::size_t kGroups = BlockSpan(kEdgeLevel - 1);
    const std::size_t g = p >> kFanOutBits;
    const std::size_t j = g & (kGroups - 1);  // the group's place in its block
    const EdgeExtremes16& e = m_edges[g];
    // The groups before and after p's, whole (none at a block's ends), and
    // p's own group's values on each side of it.
    if (left != nullptr && j > 0) {
      left->Add(MinMax{static_cast<double>(e.headMin), static_cast<double>(e.headMax)});
    }
    if (right != nullptr && j + 1 < kGroups) {
      right->Add(MinMax{static_cast<double>(e.tailMin), static_cast<double>(e.tailMax)});
    }
    SplitExtremes(m_values.RunFrom(g << kFanOutBits), p & (kFanOut - 1), left, right);
    return true;
  } else {
    (void)p, (void)left, (void)right;
    return false;
  }
}

template <typename Value>
std::size_t SeriesPyramid<Value>::CutLevel(const std::size_t* bounds, std::size_t columns) const {
  const std::size_t average = (bounds[columns] - bounds[0]) / columns;
  std::size_t level = 0;
  while (level < m_levels.size() && 2 * BlockSpan(level + 1) <= average) ++level;
  return level;
}

template <typename Value>
void SeriesPyramid<Value>::ColumnExtremes(const std::size_t* bounds, std::size_t columns,
                                          MinMax* out, const AxisMapping* pixels,
                                          double* ends) const {
  std::size_t done = 0;
  if constexpr (kHasEdges) done = EdgeColumns(bounds, columns, out, ends);
  if (done == columns) return;
  PyramidColumns(bounds + done, columns - done, out + done, pixels);
  if (ends != nullptr) {
    // In a loop of their own: at millions of points each is a cache miss,
    // and independent loads overlap.
    for (std::size_t k = done; k < columns; ++k) {
      ends[2 * k] = static_cast<double>(m_values[bounds[k]]);
      ends[2 * k + 1] = static_cast<double>(m_values[bounds[k + 1] - 1]);
    }
  }
}

template <typename Value>
void SeriesPyramid<Value>::PyramidColumns(const std::size_t* bounds, std::size_t columns,
                                          MinMax* out, const AxisMapping* pixels) const {
  if (columns == 0) return;
  const std::size_t level = CutLevel(bounds, columns);
  if (level == 0) {
    for (std::size_t k = 0; k < columns; ++k) out[k] = RangeMinMax(bounds[k], bounds[k + 1]);
    return;
  }
  const ChunkedVector<Entry>& blocks = m_levels[level - 1];
  constexpr std::size_t kChunk = ChunkedVector<Entry>::kChunkSize;
  const unsigned shift = kFanOutBits * static_cast<unsigned>(level);
  const std::size_t mask = BlockSpan(level) - 1;
  // A range that ends in the block it starts in has no cut of its own.
  const auto hasCuts = [&](std::size_t k) {
    return (bounds[k] >> shift) < (bounds[k + 1] >> shift);
  };
  for (std::size_t k = 0; k < columns; ++k) {
    if (!hasCuts(k)) {
      out[k] = RangeMinMax(bounds[k], bounds[k + 1]);
    } else {
      // The whole blocks inside the range: neighbouring entries of one
      // level, read in order from range to range.
      std::size_t from = (bounds[k] + mask) >> shift;
      const std::size_t to = bounds[k + 1] >> shift;
      MinMax held;
      while (from < to) {
        const std::size_t chunkEnd = std::min(to, (from / kChunk + 1) * kChunk);
        held.Add(RunExtremes(blocks.RunFrom(from), chunkEnd - from));
        from = chunkEnd;
      }
      out[k] = held;
    }
  }

  // The ragged parts at every bound inside a block, between ranges k - 1
  // and k, now that both hold their whole blocks. The cuts go down one level
  // at a time, all of them in a pass: at millions of points each step is a
  // cache miss, and the misses of different cuts can overlap when the cuts
  // do not wait on each other.
  struct Cut {
    std::size_t p;
    MinMax* left;
    MinMax* right;
  };
  std::vector<Cut> cuts;
  cuts.reserve(columns + 1);
  for (std::size_t k = 0; k <= columns; ++k) {
    const std::size_t p = bounds[k];
    if ((p & mask) == 0) continue;
    MinMax* left = k > 0 && hasCuts(k - 1) ? &out[k - 1] : nullptr;
    MinMax* right = k < columns && hasCuts(k) ? &out[k] : nullptr;
    if (left != nullptr || right != nullptr) cuts.push_back({p, left, right});
  }
  for (std::size_t at = level; !cuts.empty(); --at) {
    std::size_t kept = 0;
    for (Cut& cut : cuts) {
      if (at == kEdgeLevel && EdgeStep(cut.p, cut.left, cut.right)) continue;
      if (CutStep(cut.p, at, pixels, cut.left, cut.right)) cuts[kept++] = cut;
    }
    cuts.resize(kept);
  }
}

template class SeriesPyramid<std::uint16_t>;
template class SeriesPyramid<double>;

}  // namespace capmon::chart
