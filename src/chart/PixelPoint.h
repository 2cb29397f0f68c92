#pragma once

namespace capmon::chart {

// A point on a pixel grid, (0, 0) being the top-left pixel.
struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

}  // namespace capmon::chart
