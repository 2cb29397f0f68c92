#pragma once

// From a series and a view to the integer points of its polyline.
//
// FullPolyline maps every point: what a paint that draws every point draws.
// ReducedPolyline keeps, per pixel column, the points that decide what an
// aliased 1-pixel stroker puts on the screen: the first and last point, where
// the column's minimum and maximum occur (M4), and the few points around the
// column's ends whose segments carry the stroker's state (last pixel,
// direction) into the next segment. Its output is a subsequence of
// FullPolyline's; drawn with the same pen into the same device it gives the
// same pixels, at a cost bounded by the number of columns, not of points.

#include <cstddef>
#include <vector>

#include "chart/AxisMapping.h"
#include "chart/SeriesStore.h"

namespace capmon::chart {

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// A series' view: X (the point index) and Y onto a device of width x height
// pixels whose top-left pixel is (0, 0).
struct LineView {
  AxisMapping x;
  AxisMapping y;
  int width = 1;
  int height = 1;
};

// One pixel column: the indexes [begin, end) that map to it, and which of
// them hold its first, last, smallest and largest value (the first
// occurrence of each extreme, by OrderKey).
struct M4Column {
  int column = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t minIndex = 0;
  std::size_t maxIndex = 0;
};

// The columns firstColumn..lastColumn that hold at least one point, in order.
std::vector<M4Column> M4Columns(const SeriesStore& store, const AxisMapping& x, int firstColumn,
                                int lastColumn);

// Every point. `out` is replaced.
void FullPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out);

// The reduced subsequence. `out` is replaced (its capacity is reused).
void ReducedPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out);

}  // namespace capmon::chart
