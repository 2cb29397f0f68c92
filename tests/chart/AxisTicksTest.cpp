// Tick steps read as round numbers, stay inside the range, and a range that
// cannot carry ticks gets none instead of garbage.

#include "chart/AxisTicks.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using capmon::chart::AxisTicks;
using capmon::chart::FormatTick;
using capmon::chart::NiceTicks;

// One range handed to NiceTicks with the ticks it should give. A step of 0 marks a range that must
// give none, and its labels are then not looked at.
struct TicksCase {
  std::string name;
  double lo;
  double hi;
  int maxTicks;
  double step;  // expected; 0 when no ticks are expected
  std::string firstLabel;
  std::string lastLabel;
};

// GoogleTest finds this by argument lookup and shows the name in failure messages instead of the
// raw bytes.
void PrintTo(const TicksCase& c, std::ostream* os) { *os << c.name; }

class NiceTicksCases : public ::testing::TestWithParam<TicksCase> {};

TEST_P(NiceTicksCases, RoundStepsInsideTheRange) {
  const TicksCase& c = GetParam();
  const AxisTicks t = NiceTicks(c.lo, c.hi, c.maxTicks);
  if (c.step == 0.0) {
    EXPECT_EQ(t.count, 0);
    return;
  }
  EXPECT_DOUBLE_EQ(t.step, c.step);
  // Stops the test here if there are no ticks, since At(count - 1) below needs one.
  ASSERT_GT(t.count, 0);
  // The slack of a billionth of a step allows for rounding when a tick falls on the range's edge.
  EXPECT_GE(t.At(0), c.lo - 1e-9 * t.step);
  EXPECT_LE(t.At(t.count - 1), c.hi + 1e-9 * t.step);
  // maxTicks bounds the intervals, so one tick more is allowed: 0 to 1 in steps of 0.2 has six
  // ticks for a maxTicks of 5.
  EXPECT_LE(t.count, c.maxTicks + 1);
  EXPECT_EQ(FormatTick(t.At(0), t.decimals), c.firstLabel);
  EXPECT_EQ(FormatTick(t.At(t.count - 1), t.decimals), c.lastLabel);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Last labels are the largest multiple of the step within the range, such as 60000 for 65535. The
// case names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NiceTicksCases,
    ::testing::Values(TicksCase{"SensorRange", 0, 65535, 8, 10000, "0", "60000"},
                      TicksCase{"UnitRange", 0, 1, 5, 0.2, "0.0", "1.0"},
                      TicksCase{"AcrossZero", -3, 7, 10, 1, "-3", "7"},
                      TicksCase{"NegativeFraction", -0.35, -0.05, 3, 0.1, "-0.3", "-0.1"},
                      TicksCase{"PointIndexes", 0, 9999999, 6, 2000000, "0", "8000000"},
                      TicksCase{"ZoomedBetweenPoints", 500.1, 500.8, 4, 0.2, "500.2", "500.8"},
                      TicksCase{"Empty", 5, 5, 5, 0, "", ""},
                      TicksCase{"Reversed", 5, 1, 5, 0, "", ""},
                      TicksCase{"NaN", kNaN, 1, 5, 0, "", ""},
                      TicksCase{"Infinite", 0, kInf, 5, 0, "", ""}),
    [](const auto& param) { return param.param.name; });

// Negative zero compares equal to zero but would normally print with its sign.
TEST(FormatTick, NeverShowsMinusZero) {
  EXPECT_EQ(FormatTick(-0.0, 0), "0");
  EXPECT_EQ(FormatTick(-0.0, 2), "0.00");
}

TEST(FormatTick, HugeMagnitudesGetAnExponent) { EXPECT_EQ(FormatTick(3e15, 0), "3e+15"); }

}  // namespace
