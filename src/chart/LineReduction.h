#pragma once

// From a series and a view to the integer points of its polyline.
//
// FullPolyline maps every point: what a paint that draws every point draws.
// ReducedPolyline keeps, per pixel column, what decides the pixels
// DrawPolyline sets there (see LineRaster.h): the column's first and last
// point, which start and end the segments to the neighbouring columns, and
// its top and bottom rows (M4: first, min, max, last); beyond each side of
// the view only the point whose segment crosses into it. Drawn into the same
// grid it sets the same pixels, at a cost bounded by the number of columns,
// not of points.

#include <cstddef>
#include <vector>

#include "chart/AxisMapping.h"
#include "chart/PixelPoint.h"
#include "chart/SeriesStore.h"

namespace capmon::chart {

// A series' view: X (the point index) and Y onto a device of width x height
// pixels whose top-left pixel is (0, 0).
struct LineView {
  AxisMapping x;
  AxisMapping y;
  int width = 1;
  int height = 1;
};

// Every point. `out` is replaced.
void FullPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out);

// ReducedPolyline for the series of one paint. Which index range falls in
// which pixel column depends only on the X mapping, the width and the number
// of points, which a chart's series share: the reducer finds those ranges
// once and keeps them for every following series with the same X mapping,
// width and count.
class LineReducer {
 public:
  // The reduced polyline. `out` is replaced (its capacity is reused).
  void Reduce(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out);

 private:
  // The index ranges of the columns a view shows of `count` points, and
  // the points beyond its sides whose segments cross into it.
  struct Columns {
    AxisMapping x{0.0, 1.0, 1, false};
    int width = 0;
    std::size_t count = 0;
    bool valid = false;
    // [a, b): the points in the view's columns.
    std::size_t a = 0;
    std::size_t b = 0;
    // Few points per column: such columns are passed through whole.
    bool sparse = false;
    // bounds[k], bounds[k + 1]: the range of the k-th column that holds a
    // point, whose pixel column is columns[k]; bounds.back() == b.
    std::vector<std::size_t> bounds;
    std::vector<int> columns;
    int beforeX = 0;  // the pixel column of point a - 1, if a >= 1
    int afterX = 0;   // of point b, if b < count
  };

  void Plan(const AxisMapping& x, int width, std::size_t count);
  template <typename Value>
  void ReduceValues(const SeriesPyramid<Value>& values, const AxisMapping& y,
                    std::vector<PixelPoint>& out) const;

  Columns m_columns;
};

// The reduced polyline of one series. `out` is replaced (its capacity is
// reused).
void ReducedPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out);

}  // namespace capmon::chart
