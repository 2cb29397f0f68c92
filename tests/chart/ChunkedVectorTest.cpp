// The chunked array with tiny chunks, so that every path crosses several.

#include "chart/ChunkedVector.h"

#include <gtest/gtest.h>
#include <cstdint>

namespace {

using Small = capmon::chart::ChunkedVector<std::uint32_t, 64>;  // 16 values a chunk

TEST(ChunkedVector, KeepsEveryValueInPlaceAcrossChunks) {
  Small v;
  for (std::uint32_t i = 0; i < 100; ++i) v.PushBack(i * 7);
  ASSERT_EQ(v.Size(), 100u);
  // Taken with 100 values held, six full chunks and four values more; growing to 1000 must add
  // chunks without moving this one.
  const std::uint32_t* first = &v[0];
  for (std::uint32_t i = 100; i < 1000; ++i) v.PushBack(i * 7);
  EXPECT_EQ(&v[0], first) << "growing moved what was stored";
  for (std::uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(v[i], i * 7) << i;
}

TEST(ChunkedVector, RunsAreContiguousToTheEndOfTheirChunk) {
  Small v;
  for (std::uint32_t i = 0; i < 40; ++i) v.PushBack(i);
  // Starts at the first, a middle and the last index of a chunk.
  for (std::size_t from : {0u, 5u, 15u, 16u, 31u, 32u}) {
    const std::uint32_t* run = v.RunFrom(from);
    // From 5 the run ends at 16. From 32 it would end at 48, but the 40 values held stop it
    // sooner.
    const std::size_t chunkEnd = (from / Small::kChunkSize + 1) * Small::kChunkSize;
    for (std::size_t k = from; k < chunkEnd && k < v.Size(); ++k) ASSERT_EQ(run[k - from], k);
  }
}

TEST(ChunkedVector, ClearEmptiesAndStartsAgainAtIndexZero) {
  Small v;
  // Fifty values reach a fourth chunk, so Clear has several to empty.
  for (std::uint32_t i = 0; i < 50; ++i) v.PushBack(i);
  v.Clear();
  EXPECT_EQ(v.Size(), 0u);
  v.PushBack(9);
  ASSERT_EQ(v.Size(), 1u);
  EXPECT_EQ(v[0], 9u);
}

}  // namespace
