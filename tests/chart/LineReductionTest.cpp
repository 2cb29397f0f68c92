// The pixel mapping and the shape of the reduced polyline: points of the
// series, column by column, keeping every column's extremes and ends, in a
// number that does not grow with the number of points.

#include "chart/LineReduction.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using capmon::chart::AxisMapping;
using capmon::chart::FullPolyline;
using capmon::chart::kCoordinateLimit;
using capmon::chart::LineView;
using capmon::chart::OrderKey;
using capmon::chart::PixelPoint;
using capmon::chart::ReducedPolyline;
using capmon::chart::SeriesStore;

// 590 pixels span 589 steps, so 999.0 lands on pixel 589, the last one. With the final argument
// true the axis is flipped: 65535 takes row 0 and 0 takes row 257.
TEST(AxisMapping, EndsOfTheRangeLandOnTheFirstAndLastPixel) {
  const AxisMapping x(0.0, 999.0, 590, false);
  EXPECT_EQ(x.ToPixel(0.0), 0);
  EXPECT_EQ(x.ToPixel(999.0), 589);
  const AxisMapping y(0.0, 65535.0, 258, true);
  EXPECT_EQ(y.ToPixel(65535.0), 0);
  EXPECT_EQ(y.ToPixel(0.0), 257);
}

// The scale is 589 / 1178 = 0.5 pixels per unit, so i = 1 falls on 0.5 and i = 3 on 1.5. Either
// neighbour is accepted for a half; a step back or a skipped pixel is not.
TEST(AxisMapping, IsMonotoneAcrossRoundingBoundaries) {
  // 1179 points on 590 pixels put every other point on a pixel boundary.
  const AxisMapping x(0.0, 1178.0, 590, false);
  int previous = x.ToPixel(0.0);
  for (int i = 1; i <= 1178; ++i) {
    const int p = x.ToPixel(i);
    EXPECT_TRUE(p == previous || p == previous + 1) << i;
    previous = p;
  }
}

// On the flipped axis plus infinity goes to the negative limit; NaN goes where minus infinity
// goes. 1e300 is finite but far outside int, so it has to be clamped before any conversion to int,
// which would be undefined.
TEST(AxisMapping, NonFiniteValuesClampLikeTheirOrder) {
  const AxisMapping y(0.0, 100.0, 200, true);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(y.ToPixel(inf), -kCoordinateLimit);
  EXPECT_EQ(y.ToPixel(-inf), kCoordinateLimit);
  EXPECT_EQ(y.ToPixel(std::numeric_limits<double>::quiet_NaN()), kCoordinateLimit);
  EXPECT_EQ(y.ToPixel(1e300), -kCoordinateLimit);
}

TEST(AxisMapping, TwoAtOnceMapLikeOneAtATime) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const AxisMapping& m :
       {AxisMapping(0.0, 65535.0, 206, true), AxisMapping(-3.7, 1178.0, 590, false),
        AxisMapping(30000.0, 30004.0, 206, true), AxisMapping(-1e6, -999990.0, 50, false)}) {
    // Values on and one step either side of every pixel boundary, and far out.
    std::vector<double> values = {inf, -inf, nan, 1e300, -1e300, m.Lo(), m.Hi(), 0.0, -0.0};
    // p - 0.5 is the boundary between pixels p - 1 and p, where a difference in rounding between
    // the two functions would show. Going up to 600 covers the widest mapping here, 590 pixels.
    for (int p = -3; p <= 600; ++p) {
      const double v = m.ToValue(p - 0.5);
      values.insert(values.end(), {v, std::nextafter(v, inf), std::nextafter(v, -inf)});
    }
    // The pairs overlap, so values between the first and the last are tried in both positions.
    for (std::size_t k = 0; k + 1 < values.size(); ++k) {
      int a = 0;
      int b = 0;
      m.ToPixels(values[k], values[k + 1], a, b);
      ASSERT_EQ(a, m.ToPixel(values[k])) << values[k];
      ASSERT_EQ(b, m.ToPixel(values[k + 1])) << values[k + 1];
    }
  }
}

// An empty, a reversed and an infinite range, and one whose width of 2e308 overflows a double. The
// ends are read back through Lo() and Hi(), so the order check holds for whatever range the
// mapping settled on.
TEST(AxisMapping, UnusableRangeStillMaps) {
  for (const auto& [lo, hi] :
       {std::pair{5.0, 5.0}, std::pair{5.0, 1.0},
        std::pair{0.0, std::numeric_limits<double>::infinity()}, std::pair{-1e308, 1e308}}) {
    const AxisMapping m(lo, hi, 100, false);
    EXPECT_GT(m.PixelsPerUnit(), 0.0);
    EXPECT_TRUE(std::isfinite(m.PixelsPerUnit()));
    EXPECT_LE(m.ToPixel(m.Lo()), m.ToPixel(m.Hi()));
  }
}

// --- shape of the reduced polyline ----------------------------------------

struct ReducedCase {
  std::string name;
  std::size_t points;
  double xLo;
  double xHi;
  double yLo;
  double yHi;
};

void PrintTo(const ReducedCase& c, std::ostream* os) { *os << c.name; }

// Builds both polylines from one store and one view, so the tests can take `full` as the reference
// for `reduced`.
class ReducedShape : public ::testing::TestWithParam<ReducedCase> {
 protected:
  static constexpr int kWidth = 590;
  static constexpr int kHeight = 258;

  void SetUp() override {
    const ReducedCase& c = GetParam();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> d(0, 65535);
    for (std::size_t i = 0; i < c.points; ++i) store.Append(d(rng));
    view = LineView{AxisMapping(c.xLo, c.xHi, kWidth, false),
                    AxisMapping(c.yLo, c.yHi, kHeight, true), kWidth, kHeight};
    FullPolyline(store, view, full);
    ReducedPolyline(store, view, reduced);
  }

  SeriesStore store;
  LineView view{AxisMapping(0, 1, 1, false), AxisMapping(0, 1, 1, true), 1, 1};
  std::vector<PixelPoint> full;
  std::vector<PixelPoint> reduced;
};

TEST_P(ReducedShape, TakesOnlyPointsOfTheSeriesColumnByColumn) {
  std::set<std::pair<int, int>> points;
  for (const PixelPoint& p : full) points.emplace(p.x, p.y);
  for (std::size_t k = 0; k < reduced.size(); ++k) {
    EXPECT_TRUE(points.count({reduced[k].x, reduced[k].y}) == 1)
        << "(" << reduced[k].x << ", " << reduced[k].y << ") is no point of the series";
    if (k > 0) {
      ASSERT_LE(reduced[k - 1].x, reduced[k].x) << "columns out of order at " << k;
    }
  }
}

TEST_P(ReducedShape, KeepsEveryVisibleColumnsEndsAndExtremes) {
  // Per column: the rows of its first and last point and its row span.
  struct Span {
    int first = 0, last = 0, top = 0, bottom = 0;
  };
  // The first point in a column sets all four rows; later ones leave `first` alone and move
  // `last`, `top` and `bottom`. Rows 5, 2, 9, 4 give first 5, last 4, top 2, bottom 9. Columns off
  // the plot are skipped because the reduction need not keep them whole.
  const auto spans = [](const std::vector<PixelPoint>& line) {
    std::map<int, Span> m;
    for (const PixelPoint& p : line) {
      if (p.x < 0 || p.x >= kWidth) continue;
      auto [it, inserted] = m.try_emplace(p.x, Span{p.y, p.y, p.y, p.y});
      it->second.last = p.y;
      it->second.top = std::min(it->second.top, p.y);
      it->second.bottom = std::max(it->second.bottom, p.y);
    }
    return m;
  };
  const auto want = spans(full);
  const auto got = spans(reduced);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [column, s] : want) {
    const Span& g = got.at(column);
    EXPECT_EQ(g.first, s.first) << column;
    EXPECT_EQ(g.last, s.last) << column;
    EXPECT_EQ(g.top, s.top) << column;
    EXPECT_EQ(g.bottom, s.bottom) << column;
  }
}

// For 590 columns the limit is 2362 points, even for a million values. With 300 values that limit
// says little, so the reduced line must also be no longer than the full one.
TEST_P(ReducedShape, SizeIsBoundedByTheColumnsNotThePoints) {
  // At most four points for each of the plot's columns, and one on either side.
  EXPECT_LE(reduced.size(), 4u * kWidth + 2);
  EXPECT_LE(reduced.size(), full.size());
}

// The cases cover about 1700 points per column, fewer points than columns, a view cutting the data
// on both axes, and one where the data ends inside the plot, leaving no points beyond its sides.
INSTANTIATE_TEST_SUITE_P(
    Views, ReducedShape,
    ::testing::Values(ReducedCase{"Autoscaled", 1000000, 0, 999999, 0, 65535},
                      ReducedCase{"FewPoints", 300, 0, 299, 0, 65535},
                      ReducedCase{"ZoomedInMiddle", 1000000, 300000.5, 450000.25, 20000, 30000},
                      ReducedCase{"ViewBeyondBothEnds", 200000, -50000.5, 260000.5, -100, 70000}),
    [](const auto& param) { return param.param.name; });

// About ten points share a pixel (99 / 999 pixels per index), so the neighbours are not simply
// 4999 and 6000. Index 4995 maps to -0.495 and still rounds to column 0, which makes 4994 the last
// point on the left; likewise 6005 is the first on the right. The loops find them through the
// mapping itself.
TEST(ReducedPolyline, KeepsThePointsBeyondEachSideWhoseSegmentsCrossIntoTheView) {
  SeriesStore store;
  for (int i = 0; i < 10000; ++i) store.Append(i % 97);
  const LineView view{AxisMapping(5000, 5999, 100, false), AxisMapping(0, 96, 50, true), 100, 50};
  std::vector<PixelPoint> reduced;
  ReducedPolyline(store, view, reduced);
  // The last point left of the view and the first one right of it.
  int lastLeft = 0;
  while (view.x.ToPixel(lastLeft + 1) < 0) ++lastLeft;
  int firstRight = lastLeft;
  while (view.x.ToPixel(firstRight) < 100) ++firstRight;
  const auto at = [&](int i) { return PixelPoint{view.x.ToPixel(i), view.y.ToPixel(i % 97)}; };
  // With four points or more, the second and the second to last are distinct from the ends, and
  // the checks below show that just one point is kept beyond each side.
  ASSERT_GE(reduced.size(), 4u);
  EXPECT_EQ(reduced.front(), at(lastLeft));
  EXPECT_GE(reduced[1].x, 0);
  EXPECT_LT(reduced[reduced.size() - 2].x, 100);
  EXPECT_EQ(reduced.back(), at(firstRight));
}

// The output starts with a stale point, so an empty result shows that old contents are dropped
// even when there is nothing to add.
TEST(ReducedPolyline, EmptyStoreGivesNoPoints) {
  SeriesStore store;
  const LineView view{AxisMapping(0, 10, 100, false), AxisMapping(0, 10, 50, true), 100, 50};
  std::vector<PixelPoint> reduced{{1, 2}};
  ReducedPolyline(store, view, reduced);
  EXPECT_TRUE(reduced.empty());
}

}  // namespace
