/*
 * Pins down the text form of a report in both directions, and the byte layout of generated ones.
 * Texts that parseReport accepts are printed again with logLine and compared with their input, so
 * the two must agree. The tests share no state.
 */
#include "ReportPattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace e2e {
namespace {

// The feeder's expected lines are what a driver's memo is compared with, so
// they must be exactly the board's log-line format.
TEST(LogLine, MatchesTheBoardsFormatForAReportWithItsId) {
  const Report r = *parseReport("10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E");
  const std::string line = logLine(0, r);
  EXPECT_EQ(line, "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E");
  // "00 > " is 5 characters, and 16 bytes take 16 * 2 digits plus 15 blanks, 47.
  EXPECT_EQ(line.size(), 52U);
}

TEST(PatternReport, CarriesItsIndexAndChannelsHighByteFirst) {
  const Report r = patternReport(0x0102);
  EXPECT_EQ(r[0], 0x01);
  EXPECT_EQ(r[1], 0x02);
  for (unsigned c = 0; c < 5; ++c) {
    // Channels follow the two index bytes: channel 4 sits in bytes 10 and 11.
    const unsigned value = r[2 + 2 * c] * 256U + r[3 + 2 * c];
    EXPECT_EQ(value, patternChannel(0x0102, c)) << "channel " << c;
  }
}

struct ParseCase {
  const char* name;
  // GoogleTest finds this by argument-dependent lookup and prints the name for the parameter.
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
  const char* text;
  bool valid;
};

class ParseReportCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseReportCases, AcceptsExactlySixteenSeparatedHexBytes) {
  const ParseCase& c = GetParam();
  const std::optional<Report> r = parseReport(c.text);
  ASSERT_EQ(r.has_value(), c.valid);
  if (r) {
    // Dropping the 5-character prefix leaves 47 characters; cutting the input there removes the
    // blanks of TrailingBlanks.
    EXPECT_EQ(logLine(0, *r).substr(5), std::string(c.text).substr(0, 47));
  }
}

// The names become test name suffixes, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseReportCases,
    testing::Values(
        ParseCase{"Plain", "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF", true},
        ParseCase{"TrailingBlanks", "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF \r", true},
        ParseCase{"Fifteen", "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE", false},
        ParseCase{"Seventeen", "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00", false},
        ParseCase{"NotHex", "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FG", false},
        ParseCase{"Unseparated", "0011 22 33 44 55 66 77 88 99 AA BB CC DD EE FF", false},
        ParseCase{"OddDigit", "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE F", false},
        ParseCase{"Empty", "", false}),
    [](const testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
