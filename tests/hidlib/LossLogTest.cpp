// Counting lost reports and telling them at most once a second; the queue of
// fixed-size records between a reader and the window.

#include "hidlib/LossLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "hidlib/ReportQueue.h"

namespace capmon::hidlib {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using Clock = LossLog::Clock;
using std::chrono::milliseconds;

TEST(LossLog, TellsAtMostOnceASecondWithWhatWasLostMeanwhile) {
  LossLog log;
  const Clock::time_point t0{};
  EXPECT_THAT(log.Due(t0), IsEmpty());  // nothing lost, nothing said
  log.Count(LossCause::CounterGap, 3);
  log.Count(LossCause::QueueFull, 1);
  EXPECT_EQ(log.Due(t0 + milliseconds(10)),
            "lost 4 reports: 3 never reached capmon (gaps in the board's counter), 1 found the "
            "window's queue full; 4 lost since start");
  log.Count(LossCause::QueueFull, 5);
  EXPECT_THAT(log.Due(t0 + milliseconds(500)), IsEmpty());
  // The second runs from the last message told, at 10 ms, not from the loss: 1009 ms is 999 ms
  // later and still silent, 1010 ms is the full 1000.
  EXPECT_THAT(log.Due(t0 + milliseconds(1009)), IsEmpty());
  const std::string later = log.Due(t0 + milliseconds(1010));
  // A message covers only what was lost since the previous one, here 0 gaps and 5 from the full
  // queue, while the total runs on: 4 + 5 = 9.
  EXPECT_THAT(later, HasSubstr("lost 5 reports: 0 never"));
  EXPECT_THAT(later, HasSubstr("9 lost since start"));
  EXPECT_THAT(log.Due(t0 + milliseconds(5000)), IsEmpty());
  EXPECT_EQ(log.Total(LossCause::CounterGap), 3u);
  EXPECT_EQ(log.Total(LossCause::QueueFull), 6u);
}

struct CounterCase {
  const char* name;
  std::vector<std::vector<std::uint8_t>> reports;
  std::uint64_t lost;
};

class CounterWatchCases : public testing::TestWithParam<CounterCase> {};

TEST_P(CounterWatchCases, SkippedValuesAreLost) {
  // The counter starts at byte 1 of each report and takes two bytes, so a report needs at least
  // three to carry it.
  CounterWatch watch(1);
  std::uint64_t lost = 0;
  for (const auto& report : GetParam().reports) lost += watch.Next(report);
  EXPECT_EQ(lost, GetParam().lost);
}

// The loss is the step between two counters less one, modulo 65536: 0x01FF to 0x0201 skips one
// value, 0xFFFE to 0x0001 skips 0xFFFF and 0. A step back from 9 to 2 counts nothing. A report too
// short leaves the last value standing, so 1 and 2 around it still follow each other.
INSTANTIATE_TEST_SUITE_P(
    LossLog, CounterWatchCases,
    testing::Values(CounterCase{"InOrder", {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, 0},
                    CounterCase{"Gap", {{0, 0, 5}, {0, 0, 8}}, 2},
                    CounterCase{"HighByteFirst", {{0, 0x01, 0xFF}, {0, 0x02, 0x01}}, 1},
                    CounterCase{"WrapsAround", {{0, 0xFF, 0xFE}, {0, 0xFF, 0xFF}, {0, 0, 0}}, 0},
                    CounterCase{"GapAcrossTheWrap", {{0, 0xFF, 0xFE}, {0, 0, 1}}, 2},
                    CounterCase{"BackwardsIsAStartOver", {{0, 0, 9}, {0, 0, 2}, {0, 0, 3}}, 0},
                    CounterCase{"RepeatIsNotALoss", {{0, 0, 4}, {0, 0, 4}}, 0},
                    CounterCase{"TooShortIsIgnored", {{0, 0, 1}, {0, 7}, {0, 0, 2}}, 0}),
    [](const testing::TestParamInfo<CounterCase>& p) { return p.param.name; });

ReportRecord Numbered(std::uint8_t n) {
  ReportRecord r;
  r.bytes[0] = n;
  r.size = 1;
  return r;
}

// Each round nets 23 records until the limit of 200 is met in the ninth. In all 270 are pushed, so
// both byte counters pass 255 and end at 14. They wrap alike, and 200 queued numbers stay distinct
// in a byte.
TEST(ReportQueue, GrowsAcrossTheRingsWrapKeepingTheOrderUpToItsLimit) {
  ReportQueue queue(200);
  std::uint8_t pushed = 0;
  std::uint8_t popped = 0;
  // Take some, so that the ring wraps before every growth.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 30; ++i) {
      if (!queue.Full()) {
        ASSERT_TRUE(queue.Push(Numbered(pushed++)));
      }
    }
    for (int i = 0; i < 7; ++i) {
      ASSERT_EQ(queue.Front().bytes[0], popped++);
      queue.Pop();
    }
  }
  while (!queue.Full()) ASSERT_TRUE(queue.Push(Numbered(pushed++)));
  // A refused record must leave no trace: the drain below would meet it as a number out of order.
  EXPECT_FALSE(queue.Push(Numbered(0)));
  EXPECT_EQ(queue.Size(), 200u);
  while (!queue.Empty()) {
    ASSERT_EQ(queue.Front().bytes[0], popped++);
    queue.Pop();
  }
  EXPECT_EQ(popped, pushed);
}

}  // namespace
}  // namespace capmon::hidlib
