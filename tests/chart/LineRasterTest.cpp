// The rasteriser against its definition evaluated pixel by pixel with exact
// rationals, on a grid with a border that must stay untouched; plus the
// properties the reduction relies on.

#include "chart/LineRaster.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using capmon::chart::DrawPolyline;
using capmon::chart::DrawSegment;
using capmon::chart::PixelGrid;
using capmon::chart::PixelPoint;

constexpr std::uint32_t kInk = 0xFF112233;
constexpr int kBorder = 3;  // untouched pixels around the grid, to catch writes past it

class Canvas {
 public:
  Canvas(int width, int height)
      : m_width(width),
        m_height(height),
        m_stride(width + 2 * kBorder),
        m_pixels(
            static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(height + 2 * kBorder),
            0) {}

  PixelGrid Grid() {
    return {m_pixels.data() + kBorder * m_stride + kBorder, m_width, m_height, m_stride};
  }
  // x, y relative to the grid; the border lies outside [0, width) x [0, height).
  bool Set(int x, int y) const {
    return m_pixels[static_cast<std::size_t>((y + kBorder) * m_stride + x + kBorder)] != 0;
  }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  int m_width;
  int m_height;
  int m_stride;
  std::vector<std::uint32_t> m_pixels;
};

// round-half-up(v0 + dv * (u - u0) / du), du > 0, in exact integer arithmetic.
long long Minor(long long u, long long u0, long long v0, long long du, long long dv) {
  const long long num = 2 * dv * (u - u0) + du;
  const long long den = 2 * du;
  long long q = num / den;
  if (num % den != 0 && num < 0) --q;
  return v0 + q;
}

// The definition: is (x, y) a pixel of segment a-b?
bool OnSegment(PixelPoint a, PixelPoint b, int x, int y) {
  const long long dx = std::llabs(static_cast<long long>(b.x) - a.x);
  const long long dy = std::llabs(static_cast<long long>(b.y) - a.y);
  if (dx >= dy) {
    if (a.x > b.x) std::swap(a, b);
    if (x < a.x || x > b.x) return false;
    if (dx == 0) return y == a.y;
    return Minor(x, a.x, a.y, b.x - a.x, static_cast<long long>(b.y) - a.y) == y;
  }
  if (a.y > b.y) std::swap(a, b);
  if (y < a.y || y > b.y) return false;
  return Minor(y, a.y, a.x, b.y - a.y, static_cast<long long>(b.x) - a.x) == x;
}

std::string CompareWithDefinition(const Canvas& canvas, const std::vector<PixelPoint>& line) {
  for (int y = -kBorder; y < canvas.Height() + kBorder; ++y) {
    for (int x = -kBorder; x < canvas.Width() + kBorder; ++x) {
      const bool inside = x >= 0 && y >= 0 && x < canvas.Width() && y < canvas.Height();
      bool want = false;
      if (inside) {
        if (line.size() == 1) want = line[0].x == x && line[0].y == y;
        for (std::size_t k = 1; k < line.size() && !want; ++k)
          want = OnSegment(line[k - 1], line[k], x, y);
      }
      if (canvas.Set(x, y) != want) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
               (want ? "missing" : "set but not on the line");
      }
    }
  }
  return {};
}

struct SegmentCase {
  std::string name;
  PixelPoint a;
  PixelPoint b;
};

void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class SegmentVsDefinition : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentVsDefinition, SetsExactlyTheDefinedPixelsOnTheGrid) {
  const SegmentCase& c = GetParam();
  for (const bool reversed : {false, true}) {
    Canvas canvas(40, 30);
    if (reversed) {
      DrawSegment(canvas.Grid(), c.b, c.a, kInk);
    } else {
      DrawSegment(canvas.Grid(), c.a, c.b, kInk);
    }
    EXPECT_EQ(CompareWithDefinition(canvas, {c.a, c.b}), "") << (reversed ? "reversed" : "");
  }
}

constexpr int kFar = 1 << 24;

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentVsDefinition,
    ::testing::Values(SegmentCase{"Point", {5, 5}, {5, 5}},
                      SegmentCase{"Horizontal", {2, 7}, {31, 7}},
                      SegmentCase{"Vertical", {9, 1}, {9, 28}},
                      SegmentCase{"Diagonal", {0, 0}, {29, 29}},
                      SegmentCase{"AntiDiagonal", {3, 25}, {25, 3}},
                      // Odd steps: the exact line passes through pixel halves.
                      SegmentCase{"ShallowWithHalves", {0, 10}, {10, 11}},
                      SegmentCase{"ShallowFalling", {1, 20}, {37, 9}},
                      SegmentCase{"SteepWithHalves", {10, 0}, {11, 10}},
                      SegmentCase{"SteepLeaning", {30, 2}, {21, 29}},
                      SegmentCase{"HorizontalPastBothSides", {-100, 4}, {500, 4}},
                      SegmentCase{"VerticalPastBothSides", {6, -70}, {6, 90}},
                      SegmentCase{"CrossingACorner", {-10, 8}, {8, -10}},
                      SegmentCase{"EntersFromFarAbove", {12, -kFar}, {14, 15}},
                      SegmentCase{"EntersFromFarLeft", {-kFar, 3}, {20, 17}},
                      SegmentCase{"FarAcrossTheGrid", {-kFar, -kFar + 7}, {kFar, kFar - 3}},
                      SegmentCase{"OnTheRightEdgeColumn", {39, -5}, {39, 50}},
                      SegmentCase{"JustOutsideBelow", {0, 30}, {39, 30}},
                      SegmentCase{"JustOutsideLeft", {-1, 0}, {-1, 29}},
                      SegmentCase{"MissesTheGrid", {-20, 5}, {5, -20}}),
    [](const auto& param) { return param.param.name; });

TEST(Polyline, RandomPolylinesMatchTheDefinition) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(-25, 65);
  std::uniform_int_distribution<int> length(1, 12);
  for (int k = 0; k < 200; ++k) {
    std::vector<PixelPoint> line(static_cast<std::size_t>(length(rng)));
    for (auto& p : line) p = {coord(rng), coord(rng)};
    Canvas canvas(40, 30);
    DrawPolyline(canvas.Grid(), line.data(), line.size(), kInk);
    ASSERT_EQ(CompareWithDefinition(canvas, line), "") << "polyline " << k;
  }
}

TEST(Polyline, DenseColumnsMatchTheDefinition) {
  // What a reduced series looks like: several points in every column, one
  // column after the next, runs that overlap, nest, miss each other and run
  // off every edge of the grid.
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> row(-12, 42);
  std::uniform_int_distribution<int> step(0, 3);
  for (int k = 0; k < 200; ++k) {
    std::vector<PixelPoint> line;
    for (int x = -3 + k % 3; x < 44; x += step(rng) == 0 ? 2 : 1) {
      const int points = 1 + step(rng);
      for (int p = 0; p < points; ++p) line.push_back({x, row(rng)});
    }
    Canvas canvas(40, 30);
    DrawPolyline(canvas.Grid(), line.data(), line.size(), kInk);
    ASSERT_EQ(CompareWithDefinition(canvas, line), "") << "polyline " << k;
  }
}

TEST(Polyline, SegmentsAreEightConnectedFromEndToEnd) {
  // Every step moves one pixel along the longer axis and at most one along
  // the other, so a line drawn on a grid large enough has no gaps.
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> coord(0, 59);
  for (int k = 0; k < 100; ++k) {
    const PixelPoint a{coord(rng), coord(rng)};
    const PixelPoint b{coord(rng), coord(rng)};
    Canvas canvas(60, 60);
    DrawSegment(canvas.Grid(), a, b, kInk);
    ASSERT_TRUE(canvas.Set(a.x, a.y) && canvas.Set(b.x, b.y)) << k;
    int count = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) count += canvas.Set(x, y) ? 1 : 0;
    EXPECT_EQ(count, 1 + std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))) << k;
  }
}

TEST(Polyline, PointsInOneColumnSetTheRowsBetweenTheirExtremes) {
  // What the reduction relies on: the order of a column's points does not
  // matter, only its top and bottom row.
  const std::vector<PixelPoint> zigzag = {{7, 12}, {7, 3}, {7, 20}, {7, 9}, {7, 15}};
  const std::vector<PixelPoint> span = {{7, 3}, {7, 20}};
  Canvas a(20, 25);
  Canvas b(20, 25);
  DrawPolyline(a.Grid(), zigzag.data(), zigzag.size(), kInk);
  DrawPolyline(b.Grid(), span.data(), span.size(), kInk);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(a.Set(x, y), b.Set(x, y)) << x << ", " << y;
}

TEST(Polyline, OnePointSetsItsPixelAndNoPointsSetNothing) {
  Canvas canvas(10, 10);
  const PixelPoint p{4, 6};
  DrawPolyline(canvas.Grid(), &p, 1, kInk);
  DrawPolyline(canvas.Grid(), nullptr, 0, kInk);
  EXPECT_EQ(CompareWithDefinition(canvas, {p}), "");
}

TEST(Polyline, AnEmptyGridIsLeftAlone) {
  Canvas canvas(0, 0);
  const PixelPoint line[] = {{-5, -5}, {5, 5}};
  DrawPolyline(canvas.Grid(), line, 2, kInk);
  for (int y = -kBorder; y < kBorder; ++y)
    for (int x = -kBorder; x < kBorder; ++x) EXPECT_FALSE(canvas.Set(x, y));
}

}  // namespace
