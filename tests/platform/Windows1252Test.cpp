/*
 * Checks the conversion of UTF-8 text to Windows-1252 bytes and the copying of text into a buffer
 * of fixed size. Both are table-driven: a conversion case compares the whole result, and a copy
 * case compares the whole buffer, including the bytes that must stay untouched. Valid characters,
 * characters without a Windows-1252 byte and malformed UTF-8 are covered.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace capmon {
namespace {

struct ConversionCase {
  const char* name;
  // Found by GoogleTest through argument-dependent lookup, so a failing case is printed by its
  // name and not as a dump of its bytes.
  friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
  std::string utf8;
  std::string expected;
};

class ConversionCases : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionCases, ToWindows1252) {
  EXPECT_EQ(Utf8ToWindows1252(GetParam().utf8), GetParam().expected);
}

// The number of question marks is part of the contract. A well-formed character without a place
// gives one, however many bytes it has, and so does a sequence cut short: E2 82 before z gives a
// single mark. Bytes that can not start or continue a valid sequence count singly, so the overlong
// C0 AF E0 80 AF gives five and F4 90 80 80 gives four.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConversionCases,
    testing::Values(
        ConversionCase{"Ascii", "Glimmerton Cap. Sensor", "Glimmerton Cap. Sensor"},
        ConversionCase{"Empty", "", ""},
        ConversionCase{"Latin1", "\xC3\xA9\xC3\xBC\xC3\x9F \xC2\xA0\xC2\xA9\xC3\xBF",
                       "\xE9\xFC\xDF \xA0\xA9\xFF"},
        ConversionCase{"EuroAndOtherHighControls", "\xE2\x82\xAC \xE2\x80\x9C\xC5\xA0\xE2\x84\xA2",
                       "\x80 \x93\x8A\x99"},
        // C1 control code points have no place: their bytes mean other letters.
        ConversionCase{"C1ControlCodePoint", "a\xC2\x81z", "a?z"},
        ConversionCase{"CjkIsOneQuestionMarkEach", "\xE4\xB8\xAD\xE6\x96\x87 ok", "?? ok"},
        ConversionCase{"EmojiIsOneQuestionMark", "ok \xF0\x9F\x98\x80 ok", "ok ? ok"},
        ConversionCase{"EncodedSurrogatePairIsOneQuestionMark", "a\xED\xA0\xBD\xED\xB8\x80z",
                       "a?z"},
        ConversionCase{"LoneSurrogateIsOneQuestionMark", "a\xED\xA0\xBDz", "a?z"},
        ConversionCase{"StrayContinuationByte", "a\x80z", "a?z"},
        ConversionCase{"TruncatedSequenceBeforeAscii", "a\xE2\x82z", "a?z"},
        ConversionCase{"TruncatedSequenceAtTheEnd", "a\xF0\x9F\x98", "a?"},
        ConversionCase{"OverlongSlash", "\xC0\xAF\xE0\x80\xAF", "?????"},
        ConversionCase{"BeyondUnicode", "\xF4\x90\x80\x80", "????"},
        ConversionCase{"InvalidLeadBytes", "\xFE\xFF", "??"}),
    [](const testing::TestParamInfo<ConversionCase>& p) { return std::string(p.param.name); });

struct CopyCase {
  const char* name;
  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  std::uint32_t size;
  std::string expected;  // the whole 8-byte buffer afterwards, guard '#' included
};

class CopyCases : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyCases, WritesAtMostSizeBytes) {
  std::array<char, 8> buffer;
  // The buffer is longer than the largest size passed (6), so a write beyond the limit replaces a
  // guard and shows up in the comparison.
  buffer.fill('#');
  CopyText(GetParam().text, buffer.data(), GetParam().size);
  // Built with an explicit length, so the terminating zero does not end the comparison and the
  // guards after it are checked too.
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), GetParam().expected);
}

// The size counts the terminating zero: with size 6, abcdefghij is cut to abcde plus the zero,
// leaving two guards. Shorter text is not padded, so abc leaves four. The expected strings need
// their length of 8 because a plain literal would stop at its first zero.
INSTANTIATE_TEST_SUITE_P(
    Buffers, CopyCases,
    testing::Values(CopyCase{"SizeZeroWritesNothing", "abc", 0, "########"},
                    CopyCase{"SizeOneWritesOnlyTheZero", "abc", 1, std::string("\0#######", 8)},
                    CopyCase{"FitsWithRoomToSpare", "abc", 6, std::string("abc\0####", 8)},
                    CopyCase{"ExactFit", "abcde", 6, std::string("abcde\0##", 8)},
                    CopyCase{"CutAtSizeMinusOne", "abcdefghij", 6, std::string("abcde\0##", 8)},
                    CopyCase{"EmptyText", "", 6, std::string("\0#######", 8)}),
    [](const testing::TestParamInfo<CopyCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace capmon
