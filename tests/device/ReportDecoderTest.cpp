/*
 * Checks FormatReportLine and DecodeChannels against hand-written expectations for the same
 * 17-byte report. Each table entry becomes one test, which formats the bytes, compares the text
 * and its length, then decodes the bytes and compares the points in order. The entries share no
 * state, so a new report needs only another row in the table.
 */
#include "device/ReportDecoder.h"

#include <gtest/gtest.h>

#include <array>

namespace capmon {
namespace {

using Report = std::array<std::uint8_t, kInterpretedReportBytes>;

// Expected points are listed in decoding order, not by series index: the fifth pair belongs to
// series 0, so index 0 stands last in every row.
struct DecodeCase {
  const char* name;
  // GoogleTest finds this by argument-dependent lookup and shows the case name in failures instead
  // of dumping the object's bytes.
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
  Report bytes;
  const char* line;
  std::array<ChannelPoint, kChannelCount> points;
};

class ReportDecoderCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(ReportDecoderCases, LineAndChannels) {
  const DecodeCase& c = GetParam();
  // The text is copied within this statement, while the object FormatReportLine returned still
  // exists.
  const std::string line(FormatReportLine(c.bytes).View());
  EXPECT_EQ(line, c.line);
  EXPECT_EQ(line.size(), kReportLineLength);
  const auto points = DecodeChannels(c.bytes);
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    EXPECT_EQ(points[i].seriesIndex, c.points[i].seriesIndex) << "point " << i;
    EXPECT_EQ(points[i].value, c.points[i].value) << "point " << i;
  }
}

// Channels are high byte first from byte 3: in WorkedExample bytes 3-4 are 12 34, giving 0x1234 =
// 4660. LowAndHighByteOnly exposes swapped bytes, since 00 01 must give 1 and 01 00 must give 256.
// The names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportDecoderCases,
    testing::Values(DecodeCase{"WorkedExample",
                               {0x00, 0x10, 0x2A, 0x12, 0x34, 0x00, 0xFF, 0xAB, 0xCD, 0x01, 0x00,
                                0xFF, 0xFF, 0x07, 0x80, 0x9C, 0x5E},
                               "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E",
                               {{{1, 4660}, {2, 255}, {3, 43981}, {4, 256}, {0, 65535}}}},
                    DecodeCase{"AllZero",
                               {},
                               "00 > 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                               {{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 0}}}},
                    DecodeCase{"AllFF",
                               {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                               "FF > FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
                               {{{1, 65535}, {2, 65535}, {3, 65535}, {4, 65535}, {0, 65535}}}},
                    DecodeCase{"LowAndHighByteOnly",
                               {0x0A, 0x09, 0x10, 0x00, 0x01, 0x01, 0x00, 0x80, 0x00, 0x00, 0x80,
                                0x7F, 0xFF, 0xA0, 0x0B, 0xC0, 0x0D},
                               "0A > 09 10 00 01 01 00 80 00 00 80 7F FF A0 0B C0 0D",
                               {{{1, 1}, {2, 256}, {3, 32768}, {4, 128}, {0, 32767}}}},
                    // Bytes outside the channel pairs are logged but never plotted.
                    DecodeCase{
                        "OnlyUnplottedBytesSet",
                        {0xDE, 0xAD, 0xBE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCA, 0xFE, 0xBA, 0xBE},
                        "DE > AD BE 00 00 00 00 00 00 00 00 00 00 CA FE BA BE",
                        {{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 0}}}}),
    [](const testing::TestParamInfo<DecodeCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace capmon
