#pragma once

// Tick positions for an axis: steps of 1, 2 or 5 times a power of ten, so the
// labels read as round numbers.

#include <string>

namespace capmon::chart {

struct AxisTicks {
  double first = 0.0;  // the smallest tick >= lo
  double step = 1.0;
  int count = 0;     // ticks first, first + step, .. (none if the range is unusable)
  int decimals = 0;  // digits after the point that tell the ticks apart

  double At(int k) const;
  bool operator==(const AxisTicks&) const = default;
};

// At most about maxTicks ticks inside [lo, hi].
AxisTicks NiceTicks(double lo, double hi, int maxTicks);

// "-0" never appears; magnitudes beyond what fixed notation reads well get
// an exponent.
std::string FormatTick(double value, int decimals);

}  // namespace capmon::chart
