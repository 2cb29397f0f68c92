// The reduced paint must put exactly the pixels on the screen that drawing
// every point does. Each case renders one chart both ways and compares every
// pixel, on data and views chosen to hit the reduction's edges.

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "chart/TChart.h"

using capmon::TChart;

namespace {

using Data = std::vector<double>;

// The fill matters because a fresh QImage holds uninitialised memory: a pixel the chart left
// unpainted could otherwise differ between two renders and fail the comparison whatever the line
// path did.
QImage RenderChart(TChart& chart, QSize size, TChart::LinePath path) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  chart.Render(painter, size, path);
  return image;
}

// Empty when identical, else where and how many pixels differ.
std::string CompareImages(const QImage& reduced, const QImage& reference) {
  // The loops take their bounds from the reference, so both images must have one size, as
  // CompareBothWays gives them.
  int differing = 0;
  QPoint firstAt;
  for (int y = 0; y < reference.height(); ++y) {
    for (int x = 0; x < reference.width(); ++x) {
      if (reduced.pixel(x, y) != reference.pixel(x, y)) {
        // The post-increment makes this true once, at the first difference. The scan goes row by
        // row, so that is the leftmost differing pixel of the topmost differing row.
        if (differing++ == 0) firstAt = QPoint(x, y);
      }
    }
  }
  if (differing == 0) return {};
  return std::to_string(differing) + " pixels differ, first at (" + std::to_string(firstAt.x()) +
         ", " + std::to_string(firstAt.y()) + ")";
}

// No append or zoom happens between the two renders, so axes and size agree and the line path is
// the one thing that changes.
std::string CompareBothWays(TChart& chart, QSize size) {
  const QImage reduced = RenderChart(chart, size, TChart::LinePath::Reduced);
  const QImage reference = RenderChart(chart, size, TChart::LinePath::EveryPoint);
  return CompareImages(reduced, reference);
}

// --- data -------------------------------------------------------------------

Data Noise(std::size_t n, double mean, double spread, unsigned seed) {
  // The fixed seed makes the data repeatable, though std::normal_distribution may yield other
  // numbers with another standard library.
  std::mt19937 rng(seed);
  std::normal_distribution<double> d(mean, spread);
  Data v(n);
  // Values are whole but not clamped, so a wide spread around a low mean could go negative.
  for (auto& y : v) y = std::round(d(rng));
  return v;
}

// Scatters single-point extremes over quiet noise, the points a reduction would lose most visibly.
// n must be at least 1, since n - 1 is the upper bound of the positions.
Data WithSpikes(std::size_t n, unsigned seed) {
  Data v = Noise(n, 30000.0, 40.0, seed);
  std::mt19937 rng(seed + 1);
  std::uniform_int_distribution<std::size_t> at(0, n - 1);
  // Even k writes the top value and odd k the bottom one, 20 writes of each. Positions may repeat,
  // in which case the later write wins, so 40 is an upper limit.
  for (int k = 0; k < 40; ++k) v[at(rng)] = (k % 2 == 0) ? 65535.0 : 0.0;
  return v;
}

// Holds one of 21 levels, 0 to 20000 in thousands, for 1 to 3000 points at a time. Neighbouring
// runs may draw the same level and merge.
Data FlatRuns(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> level(0, 20);
  std::uniform_int_distribution<std::size_t> runLength(1, 3000);
  Data v;
  while (v.size() < n) {
    const double y = 1000.0 * level(rng);
    // The size is tested here too, so that the last run is cut off at exactly n points.
    for (std::size_t k = runLength(rng); k > 0 && v.size() < n; --k) v.push_back(y);
  }
  return v;
}

Data RandomWalk(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> stepDist(-300, 300);
  Data v(n);
  double y = 32768.0;
  for (auto& out : v) {
    // The clamped value is carried on, so a walk that hits a limit can leave it at the next step
    // instead of first making up the distance beyond it.
    y = std::clamp(y + stepDist(rng), 0.0, 65535.0);
    out = y;
  }
  return v;
}

Data Uniform(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, 65535);
  Data v(n);
  for (auto& y : v) y = d(rng);
  return v;
}

// Every segment crosses the full range. An odd n ends on 0, an even one on 65535.
Data Sawtooth(std::size_t n) {
  Data v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = (i % 2 == 0) ? 0.0 : 65535.0;
  return v;
}

Data Steps(std::size_t n) {
  Data v(n);
  // Integer division holds a level for seven points: i = 20 gives 2 and so 20.0, while i = 35
  // gives 5 % 5 and starts again at 0.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>((i / 7) % 5) * 10.0;
  return v;
}

// A sensor channel: a resting level with noise well under one pixel row and a
// slow drift, and optionally touches that pull it down for a while.
Data Sensor(std::size_t n, double rest, bool touches, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 60.0);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  Data v(n);
  std::size_t touchLeft = 0;
  double depth = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // The order of the tests matters: a chance is drawn only with touches on and none running, so
    // a touch can't restart midway. At 0.002 a point, the wait averages 500 points.
    if (touches && touchLeft == 0 && chance(rng) < 0.002) {
      // A touch lasts 200 to 799 points and lowers them by 4000 to 15999.
      touchLeft = 200 + rng() % 600;
      depth = 4000.0 + static_cast<double>(rng() % 12000);
    }
    // The drift swings 600 either way, once in about 31400 points.
    double y = rest + 600.0 * std::sin(static_cast<double>(i) * 2e-4) + noise(rng);
    // The countdown runs in the pass that starts the touch, so exactly touchLeft points are
    // lowered, this one included.
    if (touchLeft > 0) {
      --touchLeft;
      y -= depth;
    }
    v[i] = std::clamp(std::round(y), 0.0, 65535.0);
  }
  return v;
}

std::vector<Data> FiveSensors(std::size_t n, bool touches) {
  std::vector<Data> all;
  const double rest[] = {56000.0, 48000.0, 34000.0, 45000.0, 19000.0};
  // Seeds 30 to 34 keep the channels' noise independent of one another.
  for (unsigned s = 0; s < 5; ++s) all.push_back(Sensor(n, rest[s], touches, 30 + s));
  return all;
}

// --- cases --------------------------------------------------------------------

struct IdentityCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  // A function instead of the points themselves: listing the cases stays cheap, and a case builds
  // its data when its own test runs.
  std::function<std::vector<Data>()> series;
  std::optional<QRectF> zoom;  // data rectangle, else autoscale
  QSize size{590, 258};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// without it, failures would print the struct's raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

// Five different colours, so that series stacked in the wrong order change pixels too.
const QColor kColours[] = {QColor(0xFF, 0, 0), QColor(0, 0x80, 0), QColor(0xFF, 0xFF, 0),
                           QColor(0, 0, 0xFF), QColor(0xFF, 0xFF, 0xFF)};

void Fill(TChart& chart, const std::vector<Data>& series) {
  for (std::size_t s = 0; s < series.size(); ++s) {
    // A sixth series, as in DifferentCounts, takes the first colour again. Empty data still adds
    // its series.
    auto* line = chart.AddSeries(QStringLiteral("Series%1").arg(s + 1), kColours[s % 5]);
    for (double y : series[s]) line->AddY(y);
  }
}

class PixelIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(PixelIdentity, ReducedPaintEqualsEveryPointPaint) {
  const IdentityCase& c = GetParam();
  TChart chart;
  Fill(chart, c.series());
  if (c.zoom) chart.ZoomTo(*c.zoom);
  // Comparing with an empty string makes a failure print the count and place of the differing
  // pixels.
  EXPECT_EQ(CompareBothWays(chart, c.size), "");
}

std::vector<IdentityCase> Cases() {
  return {
      {"Spikes", [] { return std::vector<Data>{WithSpikes(200000, 1)}; }, {}},
      {"FlatRuns", [] { return std::vector<Data>{FlatRuns(100000, 2)}; }, {}},
      {"SinglePoint", [] { return std::vector<Data>{{12345.0}}; }, {}},
      {"TwoPoints",
       [] {
         // The inner braces are one series of two points, not two series: a single segment from
         // the plot's bottom left to its top right.
         return std::vector<Data>{{0.0, 65535.0}};
       },
       {}},
      {"TwoEqualPoints",
       [] {
         // Equal values give no height to scale by, so the autoscaled axis widens to 6..8 and the
         // line lies level in the middle.
         return std::vector<Data>{{7.0, 7.0}};
       },
       {}},
      // 1179 points on 590 columns: every other point lands exactly on the
      // boundary between two columns.
      {"PointsOnColumnEdges", [] { return std::vector<Data>{Uniform(1179, 3)}; }, {}},
      {"ManyPointsPerColumn", [] { return std::vector<Data>{RandomWalk(300000, 4)}; }, {}},
      {"FewerPointsThanColumns", [] { return std::vector<Data>{Uniform(100, 5)}; }, {}},
      {"FullRangeValues", [] { return std::vector<Data>{Uniform(50000, 6)}; }, {}},
      {"Sawtooth", [] { return std::vector<Data>{Sawtooth(20000)}; }, {}},
      {"StepsOfSeven", [] { return std::vector<Data>{Steps(30000)}; }, {}},
      {"AllEqual", [] { return std::vector<Data>{Data(50000, 4242.0)}; }, {}},
      {"FiveSeries",
       [] {
         // The last series is one point shorter than the other four, so its count breaks the
         // match.
         return std::vector<Data>{WithSpikes(40000, 7), RandomWalk(40000, 8), FlatRuns(40000, 9),
                                  Noise(40000, 20000.0, 3000.0, 10), Sawtooth(39999)};
       },
       {}},
      {"RestingSensors", [] { return FiveSensors(300000, false); }, {}},
      {"TouchedSensors", [] { return FiveSensors(300000, true); }, {}},
      {"TouchedSensorsZoomed", [] { return FiveSensors(300000, true); },
       QRectF(QPointF(120000.5, 40000.0), QPointF(200000.25, 50000.0))},
      {"ZoomedInside", [] { return std::vector<Data>{WithSpikes(200000, 11)}; },
       QRectF(QPointF(51234.37, 29950.5), QPointF(95678.9, 30040.25))},
      {"ZoomedFewPoints", [] { return std::vector<Data>{RandomWalk(5000, 12)}; },
       QRectF(QPointF(1000.3, 20000.0), QPointF(1080.6, 45000.0))},
      {"ScrolledPastStart", [] { return std::vector<Data>{RandomWalk(100000, 13)}; },
       QRectF(QPointF(-20000.5, 0.0), QPointF(30000.2, 65535.0))},
      {"ScrolledPastEnd", [] { return std::vector<Data>{RandomWalk(100000, 14)}; },
       QRectF(QPointF(80000.7, 10000.0), QPointF(130000.1, 50000.0))},
      {"ZoomBetweenTwoPoints", [] { return std::vector<Data>{Uniform(1000, 15)}; },
       QRectF(QPointF(500.2, 0.0), QPointF(500.8, 65535.0))},
      {"ZoomedAboveAllPoints", [] { return std::vector<Data>{Uniform(100000, 16)}; },
       QRectF(QPointF(10000.0, 70000.0), QPointF(60000.0, 80000.0))},
      {"ZoomedThinBand", [] { return std::vector<Data>{Sawtooth(100000)}; },
       QRectF(QPointF(0.0, 30000.0), QPointF(99999.0, 30004.0))},
      {"SmallChart", [] { return std::vector<Data>{WithSpikes(100000, 17)}; }, {}, QSize(120, 90)},
      // One paint's series share their columns while their counts agree: series
      // of different counts side by side, some ending inside the view, one
      // empty and one of a single point.
      {"DifferentCounts",
       [] {
         // The count 40000 comes first and fifth, so it returns after series of other counts have
         // been drawn between.
         return std::vector<Data>{RandomWalk(40000, 24), RandomWalk(39999, 25), Data{},
                                  Data{31000.0},         WithSpikes(40000, 26), Uniform(20001, 27)};
       },
       {}},
      {"DifferentCountsZoomedOverTheirEnds",
       [] {
         // The view starts at x 25000.5: the series end inside it at 29999, 30999 and 39999, and
         // the single point at x 0 lies left of it.
         return std::vector<Data>{RandomWalk(40000, 28), WithSpikes(30000, 29),
                                  RandomWalk(40000, 30), Uniform(31000, 31), Data{20000.0}};
       },
       QRectF(QPointF(25000.5, 0.0), QPointF(45000.25, 65535.0))},
      {"DifferentCountsFewPoints",
       [] {
         // The 1500 points stretch the X axis to 1499, so the series of about 300 end a fifth of
         // the way across.
         return std::vector<Data>{Uniform(300, 32), Uniform(299, 33), Uniform(300, 34), Data{7.0},
                                  Uniform(1500, 35)};
       },
       {}},
      // A NaN turns its series to doubles; the next series of the same count
      // is 16-bit and shares the columns.
      {"NaNBesideSixteenBit",
       [] {
         Data withNaN = RandomWalk(50000, 36);
         // Puts eleven NaNs at 3, 5002 and so on to 49993, breaking the line well inside the data.
         // The third series below starts with one, so its first drawable point is at x 1.
         for (std::size_t i = 3; i < withNaN.size(); i += 4999) withNaN[i] = std::nan("");
         return std::vector<Data>{withNaN, RandomWalk(50000, 37), Data{std::nan(""), 5.0, 9.0}};
       },
       {}},
  };
}

INSTANTIATE_TEST_SUITE_P(Views, PixelIdentity, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return param.param.name; });

// Many random views of the same data: partial first and last columns, points
// outside on every side, thin and tall zooms.
TEST(PixelIdentitySweep, RandomViewsOfSpikyData) {
  TChart chart;
  // Equal counts let both series share columns. The chart is filled once, and each zoom in the
  // loop replaces the one before.
  Fill(chart, {WithSpikes(60000, 21), FlatRuns(60000, 22)});
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> xPos(-5000.0, 65000.0);
  std::uniform_real_distribution<double> xLen(0.3, 60000.0);
  std::uniform_real_distribution<double> yPos(-2000.0, 66000.0);
  std::uniform_real_distribution<double> yLen(0.5, 70000.0);
  std::uniform_int_distribution<int> side(40, 400);
  for (int k = 0; k < 300; ++k) {
    const double x0 = xPos(rng);
    const double y0 = yPos(rng);
    // Cubing favours narrow views: a draw of 30000 gives 0.125 * 60000 + 0.3 = 7500.3. The added
    // 0.3 keeps the width above zero, as ZoomTo ignores an empty rectangle and would leave the
    // previous view in place.
    const double w = std::pow(xLen(rng) / 60000.0, 3.0) * 60000.0 + 0.3;
    const double h = std::pow(yLen(rng) / 70000.0, 3.0) * 70000.0 + 0.5;
    chart.ZoomTo(QRectF(x0, y0, w, h));
    const QSize size(side(rng) + 60, side(rng) / 2 + 50);
    const std::string diff = CompareBothWays(chart, size);
    // Stops at the first differing view and prints its rectangle and size, since a view depends on
    // all draws before it and can't be repeated from k alone.
    ASSERT_EQ(diff, "") << "view " << k << ": x " << x0 << " + " << w << ", y " << y0 << " + " << h
                        << ", size " << size.width() << "x" << size.height();
  }
}

}  // namespace
