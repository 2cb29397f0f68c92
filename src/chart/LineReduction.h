#pragma once

// From a series and a view to the integer points of its polyline.
//
// FullPolyline maps every point: what a paint that draws every point draws.
// ReducedPolyline keeps, per pixel column, what decides the pixels an aliased
// 1-pixel stroker draws there: the column's first and last segments exactly
// (with the points around them that carry the stroker's state, its last
// pixel and direction, into the next segment) and a visit to the column's
// top and bottom row in between (M4: first, min, max, last). Drawn with the
// same pen into the same device it gives the same pixels, at a cost bounded
// by the number of columns, not of points. M4Columns is the plain per-column
// summary, by index.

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

// The reduced polyline. `out` is replaced (its capacity is reused).
void ReducedPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out);

}  // namespace capmon::chart
