/*
 * Checks that packing a memo line into bytes loses nothing. Written turns bytes into text through
 * WriteReportLine, and the round-trip test feeds that text to ParseReportLine and compares the
 * result. A fixed example pins the layout itself, which a round trip alone cannot do, and the
 * parameterized cases check what the parser refuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/memo/ReportLine.h"

namespace capmon::memo {
namespace {

std::string Written(const ReportBytes& bytes) {
  // The string has its full length beforehand because the writer only gets a raw pointer; a
  // position it skips stays visible as '?'.
  std::string line(kReportLineLength, '?');
  WriteReportLine(bytes.data(), line.data());
  return line;
}

TEST(ReportLine, RebuildsEveryByteExactly) {
  // Every byte value in every position: 256 reports, each a shifted ramp.
  for (int shift = 0; shift < 256; ++shift) {
    ReportBytes bytes{};
    // The cast wraps modulo 256: shift 250 at i = 1 gives 265, stored as 9. Steps of 15 keep all
    // bytes of one report distinct, so swapped positions show up.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(shift + static_cast<int>(i) * 15);
    ReportBytes back{};
    ASSERT_TRUE(ParseReportLine(Written(bytes), back.data())) << Written(bytes);
    EXPECT_EQ(back, bytes);
  }
}

TEST(ReportLine, TheLineOfTheWorkedExample) {
  const ReportBytes bytes{0x00, 0x10, 0x2A, 0x12, 0x34, 0x00, 0xFF, 0xAB, 0xCD,
                          0x01, 0x00, 0xFF, 0xFF, 0x07, 0x80, 0x9C, 0x5E};
  EXPECT_EQ(Written(bytes), "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E");
}

// Text that is not exactly a report line stays text: packing it would change
// what the memo shows.
class NotAReportLine : public testing::TestWithParam<const char*> {};

TEST_P(NotAReportLine, IsNotPacked) {
  ReportBytes bytes{};
  EXPECT_FALSE(ParseReportLine(GetParam(), bytes.data()));
}

// The doubled space is offset by the one dropped in "9C5E", so that text keeps the right length
// and must fail on its layout.
INSTANTIATE_TEST_SUITE_P(Texts, NotAReportLine,
                         testing::Values("", "Memo1",
                                         "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5",
                                         "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E ",
                                         "00 > 10 2a 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E",
                                         "00 < 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E",
                                         "00 >  10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C5E",
                                         "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5G",
                                         "00 > 10\t2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E"));

}  // namespace
}  // namespace capmon::memo
