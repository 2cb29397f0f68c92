/*
 * Checks whether a report descriptor is found to use report ids. The table pairs raw descriptor
 * bytes with the expected answer, and one parameterised test runs them all. What matters is that
 * the bytes are walked item by item, since the same 0x85 counts as an item but not as data.
 */
#include "hidlib/ReportDescriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace capmon::hidlib {
namespace {

struct DescriptorCase {
  const char* name;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
  // raw bytes.
  friend void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::uint8_t> descriptor;
  bool numbered;
};

class DescriptorCases : public testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorCases, NumberedReports) {
  EXPECT_EQ(UsesNumberedReports(GetParam().descriptor), GetParam().numbered);
}

// Vendor page, one 64-byte input report and one 64-byte output report.
const std::vector<std::uint8_t> kUnnumbered = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};

// The seven bytes before the insertion are whole items (3 + 2 + 2), so the new pair lands on an
// item boundary.
std::vector<std::uint8_t> WithReportId() {
  std::vector<std::uint8_t> d = kUnnumbered;
  d.insert(d.begin() + 7, {0x85, 0x01});
  return d;
}

// In the long item 0xFE the next byte gives the data length: 3 covers 0x85, 0x01, 0x85, while a
// length of 1 leaves the later 0x85 an item of its own.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, DescriptorCases,
    testing::Values(
        DescriptorCase{"Empty", {}, false}, DescriptorCase{"NoReportId", kUnnumbered, false},
        DescriptorCase{"ReportId", WithReportId(), true},
        // A 0x85 inside an item's data is not an item.
        DescriptorCase{
            "ReportIdByteAsData", {0x06, 0x85, 0xFF, 0x27, 0x85, 0x85, 0x85, 0x85}, false},
        DescriptorCase{
            "ReportIdByteInsideLongItem", {0xFE, 0x03, 0x10, 0x85, 0x01, 0x85, 0xC0}, false},
        DescriptorCase{"ReportIdAfterLongItem", {0xFE, 0x01, 0x10, 0x00, 0x85, 0x02}, true},
        DescriptorCase{"TruncatedItemAtTheEnd", {0x06, 0x00}, false},
        DescriptorCase{"TruncatedLongItem", {0xFE}, false}),
    [](const testing::TestParamInfo<DescriptorCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace capmon::hidlib
