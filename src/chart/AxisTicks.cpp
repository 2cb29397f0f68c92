/*
 * Picks a round step for a value range, derives each tick from its index, and prints values with a
 * digit count that suits the step.
 */
#include "chart/AxisTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace capmon::chart {

namespace {
constexpr int kMaxTicks = 1000;
}

double AxisTicks::At(int k) const {
  const double v = first + step * k;
  // Snap the rounding noise of the multiplication: 0.30000000000000004 is 0.3.
  return std::abs(v) < step * 1e-9 ? 0.0 : v;
}

AxisTicks NiceTicks(double lo, double hi, int maxTicks) {
  AxisTicks ticks;
  const double range = hi - lo;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(range) || !(range > 0.0)) {
    return ticks;
  }
  maxTicks = std::clamp(maxTicks, 1, kMaxTicks);
  const double raw = range / maxTicks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normalised = raw / magnitude;
  const double factor = normalised <= 1.0   ? 1.0
                        : normalised <= 2.0 ? 2.0
                        : normalised <= 5.0 ? 5.0
                                            : 10.0;
  const double step = factor * magnitude;
  if (!(step > 0.0) || !std::isfinite(step)) return ticks;

  // The tolerance keeps a lo that sits on a tick: a quotient of 3.0000000000000004 gives 3, not 4.
  const double first = std::ceil(lo / step - 1e-9) * step;
  const double span = (hi - first) / step;
  // From 1 to 9 with maxTicks 1, the step is 10 and first lands past hi, so count stays 0.
  if (!std::isfinite(first) || !std::isfinite(span) || span < -1e-9) return ticks;
  ticks.first = first;
  ticks.step = step;
  ticks.count = std::min(kMaxTicks, static_cast<int>(std::floor(span + 1e-9)) + 1);
  // Step 0.05 has a logarithm near -1.3, which floors to -2 and gives two decimals; steps of 1 or
  // more give none.
  ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return ticks;
}

std::string FormatTick(double value, int decimals) {
  char text[64];
  if (value == 0.0) value = 0.0;  // turns -0 into 0
  // Within these limits the fixed form stays far shorter than the buffer.
  if (std::abs(value) >= 1e12 || decimals > 9) {
    std::snprintf(text, sizeof text, "%.6g", value);
  } else {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
  }
  return text;
}

}  // namespace capmon::chart
