/*
 * Tests the memo's text store, which keeps report lines in packed form and other paragraphs as
 * text. A position is a paragraph index and an offset in UTF-16 units, and a text that ends in a
 * break has one more, empty paragraph that is not counted as a line. Most tests start from
 * "Memo1", append the two sample reports, edit or slice by position, then compare the whole text
 * and which paragraphs are still packed. The last ones check the UTF-8 encoder and the memory used
 * by many reports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/memo/MemoStore.h"

namespace capmon::memo {
namespace {

// A report line is 17 bytes in hex: one, then " > ", then 16 more, which makes 2 + 3 + 47 = 52
// characters. The offset 52 in the tests below is therefore the end of such a line.
const std::string kLineA = "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E";
const std::string kLineB = "FF > 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01";
// Widening character by character works because the lines are ASCII. Objects in one file are
// initialised from top to bottom, so these have to stay below the strings they copy.
const std::u16string kTextA(kLineA.begin(), kLineA.end());
const std::u16string kTextB(kLineB.begin(), kLineB.end());

// The memo as the form starts it.
class Store : public testing::Test {
 protected:
  void SetUp() override { store.SetText(u"Memo1"); }
  MemoStore store;
};

TEST_F(Store, AppendedLinesFollowTheFirstLine) {
  EXPECT_EQ(store.LineCount(), 1u);
  store.AppendLine(kLineA);
  store.AppendLine(kLineB);
  EXPECT_EQ(store.LineCount(), 3u);
  EXPECT_EQ(store.Text(), u"Memo1\n" + kTextA + u"\n" + kTextB + u"\n");
  EXPECT_FALSE(store.IsReportLine(0)) << "the first line is ordinary text";
  EXPECT_TRUE(store.IsReportLine(1));
  EXPECT_TRUE(store.IsReportLine(2));
  // Paragraph 3 is the empty one after the last break; LineCount leaves it out.
  EXPECT_EQ(store.End(), (TextPosition{3, 0}));
}

TEST_F(Store, OtherLinesAreKeptAsTheirText) {
  store.AppendLine("caf\xE9 \x80");  // windows-1252
  store.AppendLine("");
  EXPECT_EQ(store.Paragraph(1), u"caf\u00E9 \u20AC");
  EXPECT_FALSE(store.IsReportLine(1));
  EXPECT_EQ(store.Paragraph(2), u"");
  EXPECT_EQ(store.LineCount(), 3u);
}

TEST_F(Store, EmptiedByTheUserHasNoLines) {
  // With no text left there is no line to end, so the next append gives "x\n" and not "\nx\n".
  store.Replace({}, store.End(), u"");
  EXPECT_EQ(store.LineCount(), 0u);
  store.AppendLine("x");
  EXPECT_EQ(store.Text(), u"x\n");
  EXPECT_EQ(store.LineCount(), 1u);
}

// Edits as the widget makes them, each on "Memo1", line A, line B and the
// empty paragraph after them; report lines stay packed unless touched.
struct EditCase {
  const char* name;
  TextPosition from, to;
  std::u16string text;
  std::u16string expected;
  // What Replace returns: the position just behind the inserted text.
  TextPosition after;
  std::vector<bool> packed;  // per line, after the edit
};

class Edit : public Store, public testing::WithParamInterface<EditCase> {};

TEST_P(Edit, ChangesOnlyTheTextBetweenThePositions) {
  const EditCase& c = GetParam();
  store.AppendLine(kLineA);
  store.AppendLine(kLineB);
  EXPECT_EQ(store.Replace(c.from, c.to, c.text), c.after);
  EXPECT_EQ(store.Text(), c.expected);
  std::vector<bool> packed;
  // Goes by paragraphs, not lines, so the expected list also has an entry for an empty last
  // paragraph.
  for (std::size_t i = 0; i < store.ParagraphCount(); ++i) packed.push_back(store.IsReportLine(i));
  EXPECT_EQ(packed, c.packed);
}

const std::u16string kA = kTextA + u"\n";
const std::u16string kB = kTextB + u"\n";

// A paragraph touched by an edit becomes plain text even if its characters stay the same.
// PasteSeveralLines inserts "p\nq\n" at {1, 0}: line A moves to paragraph 3 unchanged but
// unpacked, while line B, now paragraph 4, stays packed. Deleting the break from {1, 52} to {2, 0}
// joins A and B into one plain paragraph. ReplaceEverything passes its positions in reverse order,
// which Replace has to accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, Edit,
    testing::Values(EditCase{"TypeAtTheEnd",
                             {3, 0},
                             {3, 0},
                             u"typed",
                             u"Memo1\n" + kA + kB + u"typed",
                             {3, 5},
                             {false, true, true, false}},
                    EditCase{"TypeIntoTheFirstLine",
                             {0, 5},
                             {0, 5},
                             u"!",
                             u"Memo1!\n" + kA + kB,
                             {0, 6},
                             {false, true, true, false}},
                    EditCase{"TypeIntoAReportLine",
                             {1, 2},
                             {1, 2},
                             u"x",
                             u"Memo1\n00x" + kA.substr(2) + kB,
                             {1, 3},
                             {false, false, true, false}},
                    EditCase{"DeleteAReportLine'sBreak",
                             {1, 52},
                             {2, 0},
                             u"",
                             u"Memo1\n" + kTextA + kB,
                             {1, 52},
                             {false, false, false}},
                    EditCase{"EnterInsideAReportLine",
                             {2, 2},
                             {2, 2},
                             u"\n",
                             u"Memo1\n" + kA + u"FF\n" + kB.substr(2),
                             {3, 0},
                             {false, true, false, false, false}},
                    EditCase{"SelectionAcrossTextAndReports",
                             {0, 4},
                             {2, 3},
                             u"-",
                             u"Memo-" + kB.substr(3),
                             {0, 5},
                             {false, false}},
                    EditCase{"PasteSeveralLines",
                             {1, 0},
                             {1, 0},
                             u"p\nq\n",
                             u"Memo1\np\nq\n" + kA + kB,
                             {3, 0},
                             {false, false, false, false, true, false}},
                    EditCase{"ReplaceEverything", {3, 0}, {0, 0}, u"new", u"new", {0, 3}, {false}},
                    EditCase{"BackspaceOverTheLastBreak",
                             {2, 52},
                             {3, 0},
                             u"",
                             u"Memo1\n" + kA + kTextB,
                             {2, 52},
                             {false, true, false}}),
    [](const testing::TestParamInfo<EditCase>& param) {
      std::string name = param.param.name;
      // googletest allows only letters, digits and underscores in parameter names, so the
      // apostrophe has to go.
      std::erase(name, '\'');
      return name;
    });

TEST_F(Store, ALineAppendedAfterTypedTextStartsItsOwnLine) {
  store.AppendLine(kLineA);
  store.Replace(store.End(), store.End(), u"typed");
  // "typed" has no break after it but counts as a line, and the next append has to end it first.
  EXPECT_EQ(store.LineCount(), 3u);
  store.AppendLine(kLineB);
  EXPECT_EQ(store.Text(), u"Memo1\n" + kA + u"typed\n" + kB);
  // Typed before the lines that arrive later, as in a native edit.
  store.Replace({0, 0}, {0, 0}, u">");
  EXPECT_EQ(store.Paragraph(0), u">Memo1");
  EXPECT_TRUE(store.IsReportLine(3));
}

TEST_F(Store, PositionsOutsideTheTextAreClamped) {
  store.AppendLine(kLineA);
  EXPECT_EQ(store.Clamp({1, 99}), (TextPosition{1, 52}));
  EXPECT_EQ(store.Clamp({9, 0}), store.End());
  // {1, 99} becomes {1, 52} and {9, 9} becomes the end, {2, 0}. The range between them is just the
  // last break, so "!" takes its place and the text no longer ends in one.
  EXPECT_EQ(store.Replace({1, 99}, {9, 9}, u"!"), (TextPosition{1, 53}));
  EXPECT_EQ(store.Text(), u"Memo1\n" + kTextA + u"!");
}

// Slices render exactly the selected text, and keep it while the memo changes.
struct SliceCase {
  const char* name;
  TextPosition from, to;
  std::u16string expected;
};

class Slices : public Store, public testing::WithParamInterface<SliceCase> {};

TEST_P(Slices, RenderTheSelectedText) {
  const SliceCase& c = GetParam();
  store.AppendLine(kLineA);
  // The typed text has characters of different widths: it is 7 UTF-16 units, as the emoji takes
  // two, but 10 bytes in UTF-8. Paragraph 3 is then line B and paragraph 4 the empty end.
  store.Replace(store.End(), store.End(), u"caf\u00E9 \U0001F600");
  store.AppendLine(kLineB);
  const MemoSlice slice = store.Slice(c.from, c.to);
  // The slice is read only after its text has been deleted and new reports appended, so it must
  // not depend on the store's current content.
  store.Replace({0, 0}, store.End(), u"gone");
  for (int i = 0; i < 3; ++i) store.AppendLine(kLineA);
  EXPECT_EQ(slice.ToUtf16(), c.expected);
  EXPECT_EQ(slice.Utf16Size(), c.expected.size());
  std::string utf8;
  EXPECT_TRUE(slice.WriteUtf8(
      [&](std::string_view block) {
        utf8 += block;
        return true;
      },
      16));
  std::string expected8;
  AppendUtf8(c.expected, expected8);
  EXPECT_EQ(utf8, expected8);
  EXPECT_EQ(slice.Utf8Size(), expected8.size());
  // The buffer has exactly Utf8Size bytes, and the '?' filling would reveal a byte that was not
  // written.
  std::string direct(slice.Utf8Size(), '?');
  slice.WriteUtf8(direct.data());
  EXPECT_EQ(direct, expected8);
}

// Backwards runs from {2, 2} to {1, 50}: the last two characters of line A, "5E", the break, then
// "ca". InsideAReportLine takes offsets 3 to 6 of line A, "> 10".
INSTANTIATE_TEST_SUITE_P(
    Cases, Slices,
    testing::Values(
        SliceCase{"Nothing", {1, 3}, {1, 3}, u""},
        SliceCase{"InsideAReportLine", {1, 3}, {1, 7}, kTextA.substr(3, 4)},
        SliceCase{"Everything", {0, 0}, {4, 0}, u"Memo1\n" + kA + u"caf\u00E9 \U0001F600\n" + kB},
        SliceCase{"Backwards", {2, 2}, {1, 50}, u"5E\nca"},
        SliceCase{"WholeReportLines", {1, 0}, {4, 0}, kA + u"caf\u00E9 \U0001F600\n" + kB}),
    [](const testing::TestParamInfo<SliceCase>& param) { return param.param.name; });

TEST(Utf8, EncodesEveryPlane) {
  std::string out;
  AppendUtf8(u"a\u00E9\u20AC\U0001F600\xD800", out);
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(StoreAtScale, ReportLinesCostTheirBytes) {
  MemoStore store;
  store.SetText(u"Memo1");
  const std::size_t lines = 3 * PackedReports::kChunkReports;
  for (std::size_t i = 0; i < lines; ++i) store.AppendLine(kLineA);
  // A report is 17 bytes, which leaves one byte per line for all other storage; as UTF-16 text a
  // line would take 104.
  EXPECT_LE(store.MemoryBytes(), lines * 18);
  // An edit in the middle splits the run; neighbours stay packed and in order.
  const std::size_t middle = lines / 2;
  // "Memo1" is paragraph 0, so the paragraph at middle is a report with others on both sides.
  store.Replace({middle, 0}, {middle, 2}, u"AB");
  EXPECT_EQ(store.Paragraph(middle), u"AB" + kTextA.substr(2));
  EXPECT_TRUE(store.IsReportLine(middle - 1));
  EXPECT_TRUE(store.IsReportLine(middle + 1));
  EXPECT_EQ(store.Paragraph(middle + 1), kTextA);
  EXPECT_EQ(store.LineCount(), lines + 1);
}

}  // namespace
}  // namespace capmon::memo
