#pragma once

// Aliased 1-pixel lines written straight into a grid of 32-bit pixels.
//
// A segment's pixels are a pure function of its two integer ends, the same
// whichever end it starts from: along the axis on which it is longer (x on
// a tie), one pixel at every integer step from end to end, both included, at
// the other coordinate of the exact line there rounded to nearest, halves
// upwards. A polyline is the union of its segments, so wherever points of a
// polyline share a column the column's pixels are the rows between them, and
// a reduced polyline that keeps each column's ends and extremes sets the same
// pixels as the whole one. Pixels off the grid are skipped, never wrapped,
// with work bounded by the grid, not by how far outside a segment's ends lie.

#include <cstddef>
#include <cstdint>

#include "chart/PixelPoint.h"

namespace capmon::chart {

// Rows of 32-bit pixels: row r starts at bits + r * stride.
struct PixelGrid {
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // in pixels
};

// Coordinates must lie within +-2^30 (AxisMapping keeps them within 2^24).
void DrawSegment(const PixelGrid& grid, PixelPoint a, PixelPoint b, std::uint32_t pixel);

// Every segment of the polyline; a polyline of one point sets that pixel.
void DrawPolyline(const PixelGrid& grid, const PixelPoint* points, std::size_t count,
                  std::uint32_t pixel);

}  // namespace capmon::chart
