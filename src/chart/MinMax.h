#pragma once

#include <cmath>
#include <limits>

namespace capmon::chart {

struct MinMax {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();

  void Add(double v) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  void Add(const MinMax& o) {
    if (o.min < min) min = o.min;
    if (o.max > max) max = o.max;
  }
  bool operator==(const MinMax&) const = default;
};

// The value a Y takes in every comparison of the pyramid: a NaN counts as
// minus infinity, so each query has one answer.
inline double OrderKey(double y) {
  return std::isnan(y) ? -std::numeric_limits<double>::infinity() : y;
}

}  // namespace capmon::chart
