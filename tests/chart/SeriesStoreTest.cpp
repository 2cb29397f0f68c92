// The store and its pyramid against a brute-force scan of the same values:
// exact values back and extremes over ranges that start and end on and off
// block and chunk boundaries, before and after a Clear.

#include "chart/SeriesStore.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using capmon::chart::MinMax;
using capmon::chart::OrderKey;
using capmon::chart::SeriesStore;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MinMax BruteMinMax(const std::vector<double>& v, std::size_t a, std::size_t b) {
  MinMax m;
  for (std::size_t i = a; i < b; ++i) m.Add(MinMax{OrderKey(v[i]), OrderKey(v[i])});
  return m;
}

std::vector<double> RandomValues(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, 65535);
  std::vector<double> v(n);
  for (auto& y : v) y = d(rng);
  return v;
}

// The values are made when a test runs, not when the cases are listed: the
// large ones take seconds to make under the sanitizers.
struct StoreCase {
  std::string name;
  std::function<std::vector<double>()> values;
  std::function<std::vector<double>()> before;  // appended and cleared first, when set
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class StoreVsBruteForce : public ::testing::TestWithParam<StoreCase> {
 protected:
  void SetUp() override {
    if (GetParam().before) {
      for (double y : GetParam().before()) store.Append(y);
      store.Clear();
    }
    values = GetParam().values();
    for (double y : values) store.Append(y);
  }

  // Every range for small stores; for large ones, ranges around the block
  // and chunk boundaries plus random ones.
  std::vector<std::pair<std::size_t, std::size_t>> Ranges() const {
    const std::size_t n = values.size();
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (n <= 300) {
      for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b <= n; ++b) ranges.emplace_back(a, b);
      }
      return ranges;
    }
    std::vector<std::size_t> edges = {0, 1, n - 1, n};
    for (std::size_t e : {16u, 256u, 4096u, 65536u, 262144u}) {
      for (std::size_t d : {e - 1, e, e + 1}) {
        if (d <= n) edges.push_back(d);
      }
    }
    for (std::size_t a : edges) {
      for (std::size_t b : edges) {
        if (a < b) ranges.emplace_back(a, b);
      }
    }
    std::mt19937 rng(99);
    std::uniform_int_distribution<std::size_t> pos(0, n);
    while (ranges.size() < 250) {
      std::size_t a = pos(rng);
      std::size_t b = pos(rng);
      if (a > b) std::swap(a, b);
      if (a < b) ranges.emplace_back(a, b);
    }
    return ranges;
  }

  std::vector<double> values;
  SeriesStore store;
};

TEST_P(StoreVsBruteForce, HoldsEveryValueExactly) {
  const auto& v = values;
  ASSERT_EQ(store.Count(), v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (std::isnan(v[i])) {
      EXPECT_TRUE(std::isnan(store.Y(i))) << i;
    } else {
      EXPECT_EQ(store.Y(i), v[i]) << i;
    }
  }
}

TEST_P(StoreVsBruteForce, RangeExtremesMatch) {
  const auto& v = values;
  for (const auto& [a, b] : Ranges()) {
    const MinMax expected = BruteMinMax(v, a, b);
    const MinMax got = store.RangeMinMax(a, b);
    ASSERT_EQ(got.min, expected.min) << "[" << a << ", " << b << ")";
    ASSERT_EQ(got.max, expected.max) << "[" << a << ", " << b << ")";
  }
}

// Columns of a paint: ranges of about one length side by side, starting on
// and off block boundaries, the last one ending at the end of the data or
// short of it. `check(bounds)` judges one set of columns. In a large store,
// short columns cover only its last 200000 values, which hold its last chunk
// boundary and its ragged tail.
template <typename Check>
void ForEachColumnLayout(std::size_t n, Check check) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> jitter(-1, 1);
  for (std::size_t length : {1u, 3u, 17u, 40u, 300u, 520u, 4200u, 20000u}) {
    const std::size_t from = n > 400000 && length < 300 ? n - 200000 : 0;
    for (std::size_t start : {std::size_t{0}, std::size_t{7}, length / 2 + 3}) {
      for (const bool toTheEnd : {true, false}) {
        std::vector<std::size_t> bounds = {from + start};
        while (true) {
          const auto step = static_cast<std::size_t>(
              std::max<long long>(1, static_cast<long long>(length) + jitter(rng)));
          if (bounds.back() + step > n) break;
          bounds.push_back(bounds.back() + step);
        }
        if (toTheEnd && bounds.back() < n) bounds.push_back(n);
        if (bounds.size() >= 2) check(bounds);
      }
    }
  }
}

TEST_P(StoreVsBruteForce, NeighbouringRangeExtremesMatch) {
  const auto& v = values;
  ForEachColumnLayout(v.size(), [&](const std::vector<std::size_t>& bounds) {
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
      ASSERT_EQ(store.RangeMinMax(bounds[k], bounds[k + 1]),
                BruteMinMax(v, bounds[k], bounds[k + 1]))
          << "[" << bounds[k] << ", " << bounds[k + 1] << ")";
    }
  });
}

TEST_P(StoreVsBruteForce, AutoscaleExtremesSkipNonFinite) {
  const auto& v = values;
  MinMax expected;
  bool any = false;
  for (double y : v) {
    if (std::isfinite(y)) {
      expected.Add(MinMax{y, y});
      any = true;
    }
  }
  const auto got = store.FiniteMinMax();
  ASSERT_EQ(got.has_value(), any);
  if (any) {
    EXPECT_EQ(*got, expected);
  }
}

std::vector<StoreCase> StoreCases() {
  const auto random = [](std::size_t n, unsigned seed) {
    return [n, seed] { return RandomValues(n, seed); };
  };
  const auto same = [](std::vector<double> v) { return [v] { return v; }; };
  return {
      {"OnePoint", same({42.0}), {}},
      // Flat with rare spikes: a range's extremes are often one value in a
      // ragged end, next to blocks that hold nothing outside the middle's.
      {"SparseSpikes",
       [] {
         std::vector<double> v(70000, 1000.0);
         for (std::size_t i = 5; i < v.size(); i += 997)
           v[i] = (i / 997) % 2 == 0 ? 5000.0 : -5000.0;
         return v;
       },
       {}},
      {"OneBlock", random(16, 1), {}},
      {"JustPastABlock", random(17, 2), {}},
      {"TwoLevelsAndARaggedTail", random(300, 3), {}},
      {"AllEqual", same(std::vector<double>(4100, 7.0)), {}},
      {"Descending",
       [] {
         std::vector<double> v(5000);
         for (std::size_t i = 0; i < v.size(); ++i) v[i] = 5000.0 - static_cast<double>(i);
         return v;
       },
       {}},
      {"NaNAndInfinities",
       [] {
         std::vector<double> v = RandomValues(700, 4);
         for (std::size_t i = 0; i < v.size(); i += 37) v[i] = kNaN;
         v[100] = kInf;
         v[101] = -kInf;
         return v;
       },
       {}},
      {"OnlyNaN", same(std::vector<double>(40, kNaN)), {}},
      // A chunk holds 2^20 16-bit values, or 2^18 doubles.
      {"PastChunkBoundaries", random(1100000, 5), {}},
      // 16-bit integers until late, when one fraction turns them all to doubles.
      {"WidenedLatePastChunkBoundaries",
       [] {
         std::vector<double> v = RandomValues(600000, 8);
         v[550001] = 0.5;
         return v;
       },
       {}},
      {"AfterClear", random(50000, 6), random(20000, 7)},
  };
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreVsBruteForce, ::testing::ValuesIn(StoreCases()),
                         [](const auto& param) { return param.param.name; });

TEST(SeriesStore, ClearEmptiesAndTheNextPointIsIndexZero) {
  SeriesStore store;
  for (int i = 0; i < 100; ++i) store.Append(i);
  store.Clear();
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_FALSE(store.FiniteMinMax().has_value());
  store.Append(-3.5);
  ASSERT_EQ(store.Count(), 1u);
  EXPECT_EQ(store.Y(0), -3.5);
  EXPECT_EQ(store.RangeMinMax(0, 1), (MinMax{-3.5, -3.5}));
}

TEST(SeriesStore, AnExtremeNextToACutCountsOnlyInItsOwnRange) {
  // Long neighbouring ranges split inside a block, with the one value that
  // is not flat just before or just at the split: random data would rarely
  // catch a ragged end that reaches one value too far.
  const std::size_t cuts[] = {3 * 4096 + 1, 5 * 4096 + 100, 6 * 4096 - 1, 4 * 4096 + 2048};
  for (const std::size_t p : cuts) {
    for (const std::size_t spike : {p - 1, p}) {
      for (const double height : {0.0, 65535.0}) {
        std::vector<double> v(60000, 30000.0);
        v[spike] = height;
        SeriesStore store;
        for (double y : v) store.Append(y);
        const std::size_t bounds[] = {p - 12000, p, p + 12000};
        for (std::size_t k = 0; k < 2; ++k) {
          EXPECT_EQ(store.RangeMinMax(bounds[k], bounds[k + 1]),
                    BruteMinMax(v, bounds[k], bounds[k + 1]))
              << "cut " << p << ", spike " << spike << " of " << height << ", range " << k;
        }
      }
    }
  }
}

TEST(SeriesStore, GivesBackEveryValueAsGivenAroundTheSixteenBitRange) {
  // Sensor values are held in 16 bits while they fit; whatever does not fit
  // (or is -0.0) must still come back exactly, and so must what came before.
  const double cases[] = {0.0, 65535.0, 65536.0, -1.0, -0.0, 0.5, 1e300, -kInf};
  for (const double odd : cases) {
    SeriesStore store;
    const std::vector<double> values = {1.0, 65535.0, 0.0, odd, 2.0};
    for (double y : values) store.Append(y);
    ASSERT_EQ(store.Count(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(store.Y(i), values[i]) << "after " << odd << ", at " << i;
      EXPECT_EQ(std::signbit(store.Y(i)), std::signbit(values[i])) << "after " << odd;
    }
    EXPECT_EQ(store.RangeMinMax(0, values.size()),
              (MinMax{std::min(0.0, odd), std::max(65535.0, odd)}))
        << odd;
  }
}

}  // namespace
