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

// The reduced polyline. `out` is replaced (its capacity is reused).
void ReducedPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out);

}  // namespace capmon::chart
