// Column extremes of 16-bit values from the edge extremes alone, for columns
// of thousands of values: every cut inside an edge block is settled by the
// group of values it falls in and that group's head and tail extremes, all
// in packed form (see packed16 in Extremes16.h), so a column costs a few
// vector instructions and the two cache lines a paint reads at its cut
// anyway, for the column's first and last value.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chart/SeriesPyramid.h"

namespace capmon::chart {

namespace {

constexpr std::uint64_t kEdgeKey = (std::uint64_t{packed16::kKey} << 32) | packed16::kKey;
constexpr std::uint64_t kNoParts = (std::uint64_t{packed16::kNone} << 32) | packed16::kNone;

// A cut at group[split] (0 <= split < 16) of an edge block: the packed
// extremes of the block's values before it (low half: the head of the group
// and group[0, split)) and from it on (high half: group[split, 16) and the
// tail).
std::uint64_t CutParts(const std::uint16_t* group, std::size_t split, const EdgeExtremes16& edge) {
  std::uint64_t edges = 0;
  static_assert(sizeof edge == sizeof edges);
  std::memcpy(&edges, &edge, sizeof edges);
#if defined(__SSE2__)
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 8));
  const __m128i s = _mm_set1_epi16(static_cast<std::int16_t>(split));
  // All ones in the lanes before the split.
  const __m128i b0 = _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), s);
  const __m128i b1 = _mm_cmplt_epi16(_mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15), s);
  const __m128i ones = _mm_set1_epi16(-1);
  const __m128i minKey = _mm_set1_epi16(static_cast<std::int16_t>(0x8000));
  const __m128i maxKey = _mm_set1_epi16(0x7FFF);
  // Lanes outside a side become 0xFFFF for its minimum and 0 for its
  // maximum: both pack to 0x7FFF, which a minimum passes over.
  const __m128i beforeMin =
      _mm_min_epi16(_mm_xor_si128(_mm_or_si128(v0, _mm_xor_si128(b0, ones)), minKey),
                    _mm_xor_si128(_mm_or_si128(v1, _mm_xor_si128(b1, ones)), minKey));
  const __m128i beforeMax = _mm_min_epi16(_mm_xor_si128(_mm_and_si128(v0, b0), maxKey),
                                          _mm_xor_si128(_mm_and_si128(v1, b1), maxKey));
  const __m128i afterMin = _mm_min_epi16(_mm_xor_si128(_mm_or_si128(v0, b0), minKey),
                                         _mm_xor_si128(_mm_or_si128(v1, b1), minKey));
  const __m128i afterMax = _mm_min_epi16(_mm_xor_si128(_mm_andnot_si128(b0, v0), maxKey),
                                         _mm_xor_si128(_mm_andnot_si128(b1, v1), maxKey));
  // Each side's (min, max) pairs side by side, then the four pairs of each
  // folded into one: (before, after) in the low 64 bits.
  const __m128i before = _mm_min_epi16(_mm_unpacklo_epi16(beforeMin, beforeMax),
                                       _mm_unpackhi_epi16(beforeMin, beforeMax));
  const __m128i after =
      _mm_min_epi16(_mm_unpacklo_epi16(afterMin, afterMax), _mm_unpackhi_epi16(afterMin, afterMax));
  __m128i both =
      _mm_min_epi16(_mm_unpacklo_epi32(before, after), _mm_unpackhi_epi32(before, after));
  both = _mm_min_epi16(both, _mm_srli_si128(both, 8));
  both = _mm_min_epi16(both,
                       _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&edges)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kEdgeKey))));
  std::uint64_t parts = 0;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&parts), both);
  return parts;
#else
  edges ^= kEdgeKey;
  std::uint32_t before = static_cast<std::uint32_t>(edges);
  std::uint32_t after = static_cast<std::uint32_t>(edges >> 32);
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t one = packed16::Pack(group[i], group[i]);
    if (i < split) {
      before = packed16::Combine(before, one);
    } else {
      after = packed16::Combine(after, one);
    }
  }
  return (std::uint64_t{after} << 32) | before;
#endif
}

}  // namespace

template <>
std::size_t SeriesPyramid<std::uint16_t>::EdgeColumns(const std::size_t* bounds,
                                                      std::size_t columns, MinMax* out,
                                                      double* ends) const {
  constexpr unsigned kShift = kFanOutBits * kEdgeLevel;
  constexpr std::size_t kMask = BlockSpan(kEdgeLevel) - 1;
  if (columns == 0 || m_edges.Size() == 0) return 0;
  if (CutLevel(bounds, columns) != kEdgeLevel) return 0;
  // The columns that end inside the complete edge blocks.
  const std::size_t complete = m_edges.Size() << kFanOutBits;
  std::size_t m = columns;
  while (m > 0 && bounds[m] > complete) --m;
  if (m == 0) return 0;

  // Every cut's two parts, and the column ends beside it: the value at the
  // cut starts one column, the one before it ends the other.
  std::vector<std::uint64_t> parts(m + 1);
  for (std::size_t c = 0; c <= m; ++c) {
    const std::size_t p = bounds[c];
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    if ((p & kMask) == 0) {  // on a block boundary: its blocks are whole
      parts[c] = kNoParts;
      if (c < m) first = m_values[p];
      if (c > 0) last = m_values[p - 1];
    } else {
      const std::size_t g = p >> kFanOutBits;
      const std::size_t split = p & (kFanOut - 1);
      const std::uint16_t* group = m_values.RunFrom(g << kFanOutBits);
      parts[c] = CutParts(group, split, m_edges[g]);
      first = group[split];
      if (c > 0) last = split > 0 ? group[split - 1] : m_values[p - 1];
    }
    if (ends != nullptr) {
      if (c < m) ends[2 * c] = first;
      if (c > 0) ends[2 * c - 1] = last;
    }
  }

  const ChunkedVector<Entry>& blocks = m_levels[kEdgeLevel - 1];
  constexpr std::size_t kChunk = ChunkedVector<Entry>::kChunkSize;
  for (std::size_t k = 0; k < m; ++k) {
    std::size_t from = (bounds[k] + kMask) >> kShift;
    const std::size_t to = bounds[k + 1] >> kShift;
    if ((bounds[k] >> kShift) == to) {  // inside one block: no cut of its own
      out[k] = RangeMinMax(bounds[k], bounds[k + 1]);
      continue;
    }
    // The whole blocks inside, then the part after the cut the column
    // starts at and the part before the one it ends at.
    std::uint32_t packed = packed16::kNone;
    while (from < to) {
      const std::size_t chunkEnd = std::min(to, (from / kChunk + 1) * kChunk);
      packed = packed16::Combine(packed, packed16::Entries(blocks.RunFrom(from), chunkEnd - from));
      from = chunkEnd;
    }
    packed = packed16::Combine(packed, static_cast<std::uint32_t>(parts[k] >> 32));
    packed = packed16::Combine(packed, static_cast<std::uint32_t>(parts[k + 1]));
    out[k] = packed16::Unpack(packed);
  }
  return m;
}

}  // namespace capmon::chart
