#pragma once

// An append-only array stored in fixed-size chunks, so a series of ten
// million points grows without the pauses (and the doubled peak memory) of a
// std::vector reallocation. Appending moves nothing but the first quarter of
// the first chunk, once (see below): a pointer into the array stays valid
// only until the next append.
//
// Chunks are 2 MiB (unless chosen otherwise), aligned to their size. The first starts on ordinary
// pages, which the system commits only as they are written, so a short series costs little; later
// ones are offered to the kernel as huge pages, and so is the first, moved once, when a quarter of
// it is in use. At millions of points a paint reads a few values in every column, far apart: with
// 4 KiB pages nearly each of those reads also misses the TLB.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace capmon::chart {

template <typename T, std::size_t kChunkBytes = std::size_t{2} << 20>
class ChunkedVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  static constexpr std::size_t kChunkSize = kChunkBytes / sizeof(T);
  static_assert((kChunkSize & (kChunkSize - 1)) == 0, "sizeof(T) must be a power of two");

  void PushBack(const T& value) { *Grow(1) = value; }

  // Appends `count` elements, left for the caller to write through the
  // pointer before the next append: the way to add a block at once.
  // Precondition: count is a power of two no larger than kChunkSize, and
  // Size() is a multiple of it (so the block lies in one chunk).
  T* Grow(std::size_t count) {
    const std::size_t chunk = m_size / kChunkSize;
    if (chunk == m_chunks.size()) AddChunk();
    if (m_size == kPromoteAt) PromoteFirstChunk();
    T* block = &m_chunks[chunk][m_size % kChunkSize];
    m_size += count;
    return block;
  }

  // Precondition: i < Size().
  const T& operator[](std::size_t i) const { return m_chunks[i / kChunkSize][i % kChunkSize]; }

  // The stored elements from i to the end of i's chunk are contiguous.
  const T* RunFrom(std::size_t i) const { return &m_chunks[i / kChunkSize][i % kChunkSize]; }

  std::size_t Size() const { return m_size; }

  // Releases the memory as well: a cleared series may have held millions.
  void Clear() {
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_size = 0;
  }

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr bool kHuge = kChunkBytes % kHugePage == 0;
  // 0 (never reached once a chunk exists) when chunks are not huge pages.
  static constexpr std::size_t kPromoteAt = kHuge ? kChunkSize / 4 : 0;

  struct Free {
    void operator()(T* p) const { std::free(p); }
  };

  static T* Allocate(bool huge) {
    void* memory = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (memory == nullptr) throw std::bad_alloc();
    // Only advice: without huge pages everything works the same, slower.
    if (huge) madvise(memory, kChunkBytes, MADV_HUGEPAGE);
    return static_cast<T*>(memory);
  }

  void AddChunk() { m_chunks.emplace_back(Allocate(kHuge && !m_chunks.empty())); }

  // Pages already written stay small however they are advised, hence the move.
  void PromoteFirstChunk() {
    std::unique_ptr<T[], Free> moved(Allocate(true));
    std::memcpy(moved.get(), m_chunks.front().get(), m_size * sizeof(T));
    m_chunks.front() = std::move(moved);
  }

  std::vector<std::unique_ptr<T[], Free>> m_chunks;
  std::size_t m_size = 0;
};

}  // namespace capmon::chart
