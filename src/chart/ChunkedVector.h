#pragma once

// An append-only array stored in fixed-size chunks, so a series of ten
// million points grows without the pauses (and the doubled peak memory) of a
// std::vector reallocation: appending never moves what is stored. A chunk's
// pages are committed by the system only as they are written, so a short
// series costs little.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace capmon::chart {

template <typename T, std::size_t kChunkBytes = std::size_t{2} << 20>
class ChunkedVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  static constexpr std::size_t kChunkSize = kChunkBytes / sizeof(T);
  static_assert((kChunkSize & (kChunkSize - 1)) == 0, "sizeof(T) must be a power of two");

  void PushBack(const T& value) {
    if (m_size == m_chunks.size() * kChunkSize) {
      // Left uninitialised: the pages stay uncommitted until written.
      m_chunks.emplace_back(new T[kChunkSize]);
    }
    m_chunks[m_size / kChunkSize][m_size % kChunkSize] = value;
    ++m_size;
  }

  // Precondition: i < Size().
  const T& operator[](std::size_t i) const { return m_chunks[i / kChunkSize][i % kChunkSize]; }

  // The stored elements from i to the end of i's chunk are contiguous:
  // RunLength(i) of them. Precondition: i < Size().
  const T* RunFrom(std::size_t i) const { return &m_chunks[i / kChunkSize][i % kChunkSize]; }
  std::size_t RunLength(std::size_t i) const {
    const std::size_t chunkEnd = (i / kChunkSize + 1) * kChunkSize;
    return (chunkEnd < m_size ? chunkEnd : m_size) - i;
  }

  std::size_t Size() const { return m_size; }

  // Releases the memory as well: a cleared series may have held millions.
  void Clear() {
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_size = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> m_chunks;
  std::size_t m_size = 0;
};

}  // namespace capmon::chart
