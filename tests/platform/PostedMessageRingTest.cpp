// The ring of a window's posted messages: first in, first out across its
// wrap-around and its growth, and no growth once it holds the deepest backlog.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/PostedMessageRing.h"

namespace capmon {
namespace {

struct RingCase {
  const char* name;
  std::vector<std::size_t> bursts;  // messages pushed, then as many popped but `keep`
  std::size_t keep;                 // left in the ring after every burst
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class Ring : public testing::TestWithParam<RingCase> {};

TEST_P(Ring, PopsInThePushedOrder) {
  const RingCase& c = GetParam();
  PostedMessageRing ring;
  std::uint32_t pushed = 0;
  std::uint32_t popped = 0;
  for (const std::size_t burst : c.bursts) {
    for (std::size_t i = 0; i < burst; ++i, ++pushed) ring.Push({pushed, ~pushed, pushed * 3});
    while (ring.Size() > c.keep) {
      const TMessage m = ring.Pop();
      ASSERT_EQ(m.Msg, popped) << "after " << popped << " of " << pushed;
      EXPECT_EQ(m.WParam, ~popped);
      EXPECT_EQ(m.LParam, popped * 3);
      ++popped;
    }
  }
  EXPECT_EQ(ring.Size(), pushed - popped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ring,
    testing::Values(RingCase{"OneAtATime", std::vector<std::size_t>(1000, 1), 0},
                    // The head walks round the buffer many times.
                    RingCase{"WrapsRoundWithABacklog", std::vector<std::size_t>(1000, 7), 200},
                    // It grows while its head is mid-buffer.
                    RingCase{"GrowsWhileWrapped", {200, 100, 300, 50, 1000, 3000}, 150},
                    RingCase{"DrainedEveryTime", {1, 256, 257, 4096, 1, 513}, 0}),
    [](const testing::TestParamInfo<RingCase>& p) { return std::string(p.param.name); });

TEST(Ring, StopsGrowingOnceItHoldsTheDeepestBacklog) {
  PostedMessageRing ring;
  auto burst = [&](std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) ring.Push({i, 0, 0});
    while (!ring.Empty()) ring.Pop();
  };
  burst(1000);
  const std::size_t capacity = ring.Capacity();
  for (int i = 0; i < 100; ++i) burst(1 + static_cast<std::uint32_t>(i * 37) % 1000);
  EXPECT_EQ(ring.Capacity(), capacity);
}

TEST(Ring, ClearEmptiesIt) {
  PostedMessageRing ring;
  for (std::uint32_t i = 0; i < 300; ++i) ring.Push({i, 0, 0});
  ring.Pop();
  ring.Clear();
  EXPECT_TRUE(ring.Empty());
  ring.Push({7, 0, 0});
  EXPECT_EQ(ring.Pop().Msg, 7u);
}

}  // namespace
}  // namespace capmon
