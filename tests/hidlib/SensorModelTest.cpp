#include "hidlib/SensorModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace capmon {
namespace {

constexpr double kRate = 100;

std::uint16_t ChannelOf(const SimulatedReport& r, std::size_t c) {
  return static_cast<std::uint16_t>(r[kReportChannelOffset + 2 * c] << 8 |
                                    r[kReportChannelOffset + 2 * c + 1]);
}

TEST(SensorModel, RejectsRatesThatCannotSpaceReports) {
  for (double hz : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(hz);
    EXPECT_THROW(SensorModel(1, hz), std::invalid_argument);
  }
}

// The counter runs through its wrap; the channels are where a reader of the
// report expects them, high byte first.
TEST(SensorModel, ReportLayout) {
  const SensorModel model(3, kRate);
  for (std::uint64_t n = 65530; n < 65542; ++n) {
    SCOPED_TRACE(n);
    const SimulatedReport r = model.Report(n);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(static_cast<std::uint64_t>(r[1] << 8 | r[2]), n & 0xFFFF);
    const auto channels = model.Channels(n);
    for (std::size_t c = 0; c < kSensorChannelCount; ++c) EXPECT_EQ(ChannelOf(r, c), channels[c]);
    unsigned sum = 0;
    for (std::size_t i = 1; i < r.size(); ++i) sum += r[i];
    EXPECT_EQ(sum % 256, 0u);
  }
}

TEST(SensorModel, SameSeedSameReportsOtherSeedOthers) {
  const SensorModel a(42, kRate), b(42, kRate), other(43, kRate);
  std::size_t differing = 0;
  for (std::uint64_t n = 0; n < 1000; ++n) {
    ASSERT_EQ(a.Report(n), b.Report(n)) << "report " << n;
    differing += a.Report(n) == other.Report(n) ? 0u : 1u;
  }
  for (std::uint64_t n : {std::uint64_t{1} << 20, std::uint64_t{1} << 40}) {
    EXPECT_EQ(a.Report(n), b.Report(n)) << "report " << n;
  }
  EXPECT_EQ(differing, 1000u);
}

// Untouched channels sit near their baseline and move by little more than the
// noise from one report to the next; a touched one stays below the top.
TEST(SensorModel, ChannelsStayPlausible) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    const SensorModel model(seed, kRate);
    for (std::size_t c = 0; c < kSensorChannelCount; ++c) {
      EXPECT_GE(model.Baseline(c), 20000);
      EXPECT_LE(model.Baseline(c), 40000);
    }
    auto previous = model.Channels(0);
    std::size_t touched = 0;
    for (std::uint64_t n = 1; n < static_cast<std::uint64_t>(120 * kRate); ++n) {
      const auto now = model.Channels(n);
      const auto touch = model.TouchAt(n);
      const auto before = model.TouchAt(n - 1);
      touched += touch ? 1u : 0u;
      for (std::size_t c = 0; c < kSensorChannelCount; ++c) {
        const double level = now[c] - model.Baseline(c);
        const bool onThis = (touch && touch->channel == c) || (before && before->channel == c);
        if (onThis) {
          ASSERT_LE(level, 6000 + 700) << "report " << n << " channel " << c;
        } else {
          ASSERT_LE(std::abs(level), 700) << "report " << n << " channel " << c;
          ASSERT_LE(std::abs(now[c] - previous[c]), 30) << "report " << n << " channel " << c;
        }
      }
      previous = now;
    }
    // Touches come now and then, not all the time.
    EXPECT_GT(touched, 0u);
    EXPECT_LT(touched, static_cast<std::size_t>(60 * kRate));
  }
}

// Within some seconds one channel rises by thousands in a few tens of ms,
// holds, and falls back; the touch takes the same time at any rate.
TEST(SensorModel, TouchRisesHoldsAndFalls) {
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    const SensorModel model(seed, kRate);
    constexpr auto kSearch = static_cast<std::uint64_t>(40 * kRate);
    std::uint64_t first = 0;
    while (first < kSearch && !model.TouchAt(first)) ++first;
    ASSERT_LT(first, kSearch) << "no touch in 40 s";
    const Touch touch = *model.TouchAt(first);
    const std::size_t c = touch.channel;
    EXPECT_LE(touch.rise, 0.1);
    EXPECT_GE(touch.hold, 0.2);

    const double idle = model.Channels(first - 1)[c];
    const auto full = static_cast<std::uint64_t>(std::ceil((touch.start + touch.rise) * kRate));
    const auto gone = static_cast<std::uint64_t>(std::ceil(touch.End() * kRate));
    EXPECT_GE(model.Channels(full)[c] - idle, 1500);
    EXPECT_NEAR(model.Channels(full)[c] - idle, touch.amplitude, 300);
    EXPECT_NEAR(model.Channels(gone)[c], idle, 300);
    EXPECT_FALSE(model.TouchAt(gone));

    const SensorModel fast(seed, 20000);
    const auto fastFirst = static_cast<std::uint64_t>(std::ceil(touch.start * 20000));
    ASSERT_TRUE(fast.TouchAt(fastFirst));
    EXPECT_EQ(fast.TouchAt(fastFirst)->start, touch.start);
    EXPECT_EQ(fast.TouchAt(fastFirst)->channel, c);
  }
}

}  // namespace
}  // namespace capmon
