/*
 * Checks how a paragraph is split into display lines and how a column is mapped back to one.
 * WrapParagraph reports the index where each line starts, and DisplayLineOf searches such a list.
 * Widths come from the Advance callback, so the expected indices can be counted by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/memo/WordWrap.h"

namespace capmon::memo {
namespace {

// Every character 1 pixel wide, 'W' 3: positions are easy to read.
int Advance(char16_t c) { return c == u'W' ? 3 : 1; }

struct WrapCase {
  const char* name;
  std::u16string text;
  int width;
  std::vector<std::size_t> starts;
};

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksWhereAnEditControlWould) {
  const WrapCase& c = GetParam();
  // The stale 99 proves that WrapParagraph replaces earlier contents instead of appending.
  std::vector<std::size_t> starts{99};
  WrapParagraph(c.text, c.width, Advance, starts);
  EXPECT_EQ(starts, c.starts);
}

// Spaces at the edge take no room: in "aa bb cc dd" at width 5, "aa bb" fills the line, the space
// at 5 hangs, and the next line starts at 6. Even at width 0 each line takes one character, so
// wrapping always advances.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    testing::Values(WrapCase{"Empty", u"", 10, {0}}, WrapCase{"Fits", u"abc def", 7, {0}},
                    WrapCase{"BreaksAfterTheSpace", u"abc def", 6, {0, 4}},
                    WrapCase{"SpacesHangAtTheEdge", u"abc    def", 3, {0, 7}},
                    WrapCase{"SeveralWords", u"aa bb cc dd", 5, {0, 6}},
                    WrapCase{"LongWordBreaksAnywhere", u"abcdefgh", 3, {0, 3, 6}},
                    WrapCase{"LongWordAfterAShortOne", u"ab cdefgh", 4, {0, 3, 7}},
                    WrapCase{"WideCharacters", u"WW WW", 6, {0, 3}},
                    WrapCase{"NarrowerThanOneCharacter", u"abc", 0, {0, 1, 2}},
                    // A report line at 20 characters per line: 52 characters, words of
                    // two digits, so no word is cut.
                    WrapCase{"ReportLine",
                             u"00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E",
                             20,
                             {0, 20, 41}}),
    [](const testing::TestParamInfo<WrapCase>& param) { return param.param.name; });

TEST(DisplayLineOf, CaretAtABreakStandsOnTheNextLine) {
  const std::vector<std::size_t> starts{0, 4, 8};
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {3, 0}, {4, 1},
                                                       {7, 1}, {8, 2}, {11, 2}};
  for (const auto& [column, line] : cases) EXPECT_EQ(DisplayLineOf(starts, column), line) << column;
}

}  // namespace
}  // namespace capmon::memo
