// The chunked array with tiny chunks, so that every path crosses several, and
// with its real ones across the move of its first chunk onto huge pages.

#include "chart/ChunkedVector.h"

#include <gtest/gtest.h>
#include <cstdint>

namespace {

using Small = capmon::chart::ChunkedVector<std::uint32_t, 64>;  // 16 values a chunk

TEST(ChunkedVector, KeepsEveryValueInPlaceAcrossChunks) {
  Small v;
  for (std::uint32_t i = 0; i < 100; ++i) v.PushBack(i * 7);
  ASSERT_EQ(v.Size(), 100u);
  const std::uint32_t* first = &v[0];
  for (std::uint32_t i = 100; i < 1000; ++i) v.PushBack(i * 7);
  EXPECT_EQ(&v[0], first) << "growing moved what was stored";
  for (std::uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(v[i], i * 7) << i;
}

TEST(ChunkedVector, RunsAreContiguousToTheEndOfTheirChunk) {
  Small v;
  for (std::uint32_t i = 0; i < 40; ++i) v.PushBack(i);
  for (std::size_t from : {0u, 5u, 15u, 16u, 31u, 32u}) {
    const std::uint32_t* run = v.RunFrom(from);
    const std::size_t chunkEnd = (from / Small::kChunkSize + 1) * Small::kChunkSize;
    for (std::size_t k = from; k < chunkEnd && k < v.Size(); ++k) ASSERT_EQ(run[k - from], k);
  }
}

TEST(ChunkedVector, ClearEmptiesAndStartsAgainAtIndexZero) {
  Small v;
  for (std::uint32_t i = 0; i < 50; ++i) v.PushBack(i);
  v.Clear();
  EXPECT_EQ(v.Size(), 0u);
  v.PushBack(9);
  ASSERT_EQ(v.Size(), 1u);
  EXPECT_EQ(v[0], 9u);
}

TEST(ChunkedVector, MovingTheFirstChunkOntoHugePagesKeepsEveryValue) {
  using Real = capmon::chart::ChunkedVector<std::uint32_t>;
  constexpr std::size_t kMove = Real::kChunkSize / 4;  // the move happens at this size
  for (int round = 0; round < 2; ++round) {            // and again after a Clear
    Real v;
    for (std::uint32_t i = 0; i < kMove + 1000; ++i) {
      v.PushBack(i ^ 0x5A5A5A5Au);
      if (i + 1 == kMove) {
        ASSERT_EQ(v[i], i ^ 0x5A5A5A5Au);
      }
    }
    for (std::uint32_t i = 0; i < kMove + 1000; ++i) ASSERT_EQ(v[i], i ^ 0x5A5A5A5Au) << i;
    const std::uint32_t* run = v.RunFrom(kMove - 2);
    for (std::uint32_t k = 0; k < 4; ++k) ASSERT_EQ(run[k], (kMove - 2 + k) ^ 0x5A5A5A5Au);
    v.Clear();
  }
}

// Blocks written through Grow, with single appends before them, across chunk
// boundaries and (in real chunks) across the move of the first one.
template <typename Vector>
void CheckGrownBlocks(std::size_t block, std::size_t blocks) {
  Vector v;
  for (std::uint32_t i = 0; i < block; ++i) v.PushBack(i);
  for (std::size_t b = 1; b < blocks; ++b) {
    std::uint32_t* run = v.Grow(block);
    ASSERT_EQ(v.Size(), (b + 1) * block);
    for (std::size_t k = 0; k < block; ++k) run[k] = static_cast<std::uint32_t>(b * block + k);
  }
  for (std::size_t i = 0; i < v.Size(); ++i) ASSERT_EQ(v[i], i) << i;
}

TEST(ChunkedVector, GrownBlocksKeepTheirValuesAcrossChunksAndTheMove) {
  CheckGrownBlocks<Small>(4, 40);
  using Real = capmon::chart::ChunkedVector<std::uint32_t>;
  CheckGrownBlocks<Real>(4096, Real::kChunkSize / 4096 + 3);
}

}  // namespace
