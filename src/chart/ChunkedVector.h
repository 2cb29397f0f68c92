#pragma once

// An append-only array stored in fixed-size chunks. Appending never moves
// what is already stored, so a series of ten million points grows without the
// pauses (and the doubled peak memory) of a std::vector reallocation.

#include <cstddef>
#include <memory>
#include <vector>

namespace capmon::chart {

template <typename T, unsigned kChunkBits = 13>
class ChunkedVector {
 public:
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;

  void PushBack(const T& value) {
    const std::size_t chunk = m_size >> kChunkBits;
    if (chunk == m_chunks.size()) {
      m_chunks.push_back(std::make_unique_for_overwrite<T[]>(kChunkSize));
    }
    m_chunks[chunk][m_size & kMask] = value;
    ++m_size;
  }

  // Precondition: i < Size().
  const T& operator[](std::size_t i) const { return m_chunks[i >> kChunkBits][i & kMask]; }

  // The stored elements from i to the end of i's chunk are contiguous.
  const T* RunFrom(std::size_t i) const { return &m_chunks[i >> kChunkBits][i & kMask]; }

  std::size_t Size() const { return m_size; }

  // Releases the memory as well: a cleared series may have held millions.
  void Clear() {
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_size = 0;
  }

 private:
  static constexpr std::size_t kMask = kChunkSize - 1;

  std::vector<std::unique_ptr<T[]>> m_chunks;
  std::size_t m_size = 0;
};

}  // namespace capmon::chart
