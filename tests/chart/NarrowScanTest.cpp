// The 16-bit scans read eight values (four entries) at a time and the last
// eight overlapping: an extreme must count wherever it sits in a run of any
// length, including the ends of the 16-bit range.

#include "chart/NarrowScan.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

namespace {

using capmon::chart::Extremes16;
using capmon::chart::ScanEntries16;
using capmon::chart::ScanExtremes16;

constexpr std::uint16_t kLow = 0;
constexpr std::uint16_t kHigh = 0xFFFF;

TEST(NarrowScan, ValuesFindTheirExtremesAtEveryPosition) {
  for (std::size_t n = 1; n <= 40; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      // One run with the highest value at `at`, one with the lowest; the
      // others in between, and a value beyond the run that must not count.
      std::vector<std::uint16_t> high(n + 1, 0x7FFF);
      std::vector<std::uint16_t> low(n + 1, 0x8000);
      high[at] = kHigh;
      high[n] = kLow;
      low[at] = kLow;
      low[n] = kHigh;
      const Extremes16 h = ScanExtremes16(high.data(), n);
      const Extremes16 l = ScanExtremes16(low.data(), n);
      ASSERT_EQ(h.max, kHigh) << n << " " << at;
      ASSERT_EQ(h.min, n == 1 ? kHigh : 0x7FFF) << n << " " << at;
      ASSERT_EQ(l.min, kLow) << n << " " << at;
      ASSERT_EQ(l.max, n == 1 ? kLow : 0x8000) << n << " " << at;
    }
  }
}

TEST(NarrowScan, EntriesTakeTheLeastMinAndTheGreatestMax) {
  for (std::size_t n = 1; n <= 20; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      // The min and the max in different entries, and an entry beyond the
      // run that must not count; a min never stands in for a max.
      std::vector<Extremes16> e(n + 1, Extremes16{1000, 2000});
      e[at].min = 10;
      e[(at + 1) % n].max = 60000;
      e[n] = Extremes16{kLow, kHigh};
      const Extremes16 r = ScanEntries16(e.data(), n);
      ASSERT_EQ(r.min, 10) << n << " " << at;
      ASSERT_EQ(r.max, 60000) << n << " " << at;
    }
  }
}

}  // namespace
