/*
 * Pins the exact text of the rows that make up a recording: one row per report, and comment lines
 * for attach and detach. The functions under test append to a string the caller owns, so each test
 * starts from an empty one and compares the whole result, line end included. Report rows are
 * driven by a table of times and bytes, attach rows by a table of device strings. A report row has
 * seven fields: the time in seconds, five channel values and the report in hex.
 */
#include "record/RowFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace capmon::record {
namespace {

using std::chrono::nanoseconds;
using Bytes = std::vector<std::uint8_t>;

// The string starts empty, so the result is exactly what one call appended.
std::string Row(nanoseconds t, const Bytes& report) {
  std::string out;
  AppendReportRow(out, t, report);
  return out;
}

// The 17 bytes of a report whose channels are easy to tell apart.
const Bytes kExample{0x00, 0x10, 0x2A, 0x12, 0x34, 0x00, 0xFF, 0xAB, 0xCD,
                     0x01, 0x00, 0xFF, 0xFF, 0x07, 0x80, 0x9C, 0x5E};

struct ReportCase {
  const char* name;
  // Given in nanoseconds, while the row shows seconds with six decimals.
  nanoseconds time;
  Bytes report;
  std::string row;
};

class ReportRowTest : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportRowTest, Formats) {
  EXPECT_EQ(Row(GetParam().time, GetParam().report), GetParam().row);
}

// Works on a copy, since kExample is shared by other cases. The 20 bytes give the same five values
// as the first 17; the extra three show up only in the hex field.
Bytes Longer() {
  Bytes b = kExample;
  b.insert(b.end(), {0xDE, 0xAD, 0xBE});
  return b;
}

// A report of fewer than 17 bytes leaves the five value fields empty but keeps their commas, so
// the row still has seven fields, and its hex is written all the same. Times are cut toward zero
// to whole microseconds: 1999 ns gives 0.000001, and -10500 ns gives -0.000010 rather than
// -0.000011.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportRowTest,
    testing::Values(
        // Bytes 11-12 are series1, 3-4 series2, then on in pairs.
        ReportCase{"ChannelsBySeriesIndex", nanoseconds(0), kExample,
                   "0.000000,65535,4660,255,43981,256,00102A123400FFABCD0100FFFF07809C5E\n"},
        ReportCase{"AllZero", nanoseconds(0), Bytes(17, 0),
                   "0.000000,0,0,0,0,0,0000000000000000000000000000000000\n"},
        ReportCase{"EveryByteOfALongerReport", nanoseconds(0), Longer(),
                   "0.000000,65535,4660,255,43981,256,00102A123400FFABCD0100FFFF07809C5EDEADBE\n"},
        ReportCase{"ShortReportHasNoValues", nanoseconds(0), Bytes{0x00, 0x01, 0xFF},
                   "0.000000,,,,,,0001FF\n"},
        ReportCase{"SixteenBytesAreShort", nanoseconds(0), Bytes(16, 0x11),
                   "0.000000,,,,,,11111111111111111111111111111111\n"},
        ReportCase{"EmptyReport", nanoseconds(0), Bytes{}, "0.000000,,,,,,\n"},
        ReportCase{"Microseconds", nanoseconds(125'000), Bytes{}, "0.000125,,,,,,\n"},
        ReportCase{"BelowAMicrosecondIsCut", nanoseconds(1'999), Bytes{}, "0.000001,,,,,,\n"},
        ReportCase{"Seconds", nanoseconds(1'500'000'000), Bytes{}, "1.500000,,,,,,\n"},
        ReportCase{"Hours", nanoseconds(36'000'000'001'000), Bytes{}, "36000.000001,,,,,,\n"},
        ReportCase{"BeforeTheFirst", nanoseconds(-10'500), Bytes{}, "-0.000010,,,,,,\n"}),
    [](const auto& c) { return std::string(c.param.name); });

struct AttachCase {
  const char* name;
  std::string product;
  std::string serial;
  std::string row;
};

class AttachedRowTest : public testing::TestWithParam<AttachCase> {};

TEST_P(AttachedRowTest, IsOneCommentLine) {
  std::string out;
  AppendAttachedRow(out, GetParam().product, GetParam().serial);
  EXPECT_EQ(out, GetParam().row);
}

// Empty strings still leave their two separating spaces. Each control character, 0x7F included,
// turns into one '?', while the bytes of UTF-8 sequences pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, AttachedRowTest,
                         testing::Values(AttachCase{"Board", "Glimmerton Cap. Sensor", "SIM-0001",
                                                    "# attached Glimmerton Cap. Sensor SIM-0001\n"},
                                         AttachCase{"NoStrings", "", "", "# attached  \n"},
                                         AttachCase{"Utf8Kept", "Capteur \xC3\xA9",
                                                    "N\xC2\xB0"
                                                    "1",
                                                    "# attached Capteur \xC3\xA9 N\xC2\xB0"
                                                    "1\n"},
                                         // A device can not start rows of its own.
                                         AttachCase{"ControlCharacters", "Evil\n0.0,1,2,3,4,5,00\r",
                                                    "a\tb\x7F",
                                                    "# attached Evil?0.0,1,2,3,4,5,00? a?b?\n"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(DetachedRowTest, IsOneCommentLine) {
  std::string out;
  AppendDetachedRow(out);
  EXPECT_EQ(out, "# detached\n");
}

}  // namespace
}  // namespace capmon::record
