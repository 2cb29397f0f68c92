// The application's title, from the program file's name.

#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "platform/ApplicationTitle.h"

namespace capmon::test {
namespace {

// Checks how a title is made from a program path, using a table of paths and expected titles, and
// then that the running application's title follows from the name of the test program itself.
struct TitleCase {
  const char* name;
  const char* path;
  const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class Title : public testing::TestWithParam<TitleCase> {};

TEST_P(Title, IsTheFileNameCutAtItsFirstDotAndCased) {
  EXPECT_EQ(TitleFromPath(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().title));
}

// The folder is removed before the cut at the first dot, so the dot in cap.mon does no harm. The
// first letter keeps its case and the rest become lower case: CAPMON.exe gives CAPMON, then
// Capmon, while capMon gives capmon.
INSTANTIATE_TEST_SUITE_P(
    Cases, Title,
    testing::Values(TitleCase{"InstalledProgram", "/usr/bin/capmon", "capmon"},
                    TitleCase{"UpperCaseWithExtension", "CAPMON.exe", "Capmon"},
                    TitleCase{"SeveralDots", "my.prog.x", "my"},
                    TitleCase{"DotInAFolderOnly", "/opt/cap.mon/bin/capMon", "capmon"},
                    TitleCase{"NonAsciiLetters", "/x/ÉBÈNE.bin", "Ébène"},
                    TitleCase{"LowerCaseNonAsciiFirst", "/x/ébÈne", "ébène"},
                    TitleCase{"StartsWithDot", ".capmon", ""}, TitleCase{"Empty", "", ""}),
    CaseName());

// Depends on the name of the test executable; renaming that target means changing the expected
// title.
TEST_F(PlatformFixture, TitleIsTheRunningProgramsName) {
  EXPECT_EQ(app->Title(), QStringLiteral("capmon_platform_tests"));
}

}  // namespace
}  // namespace capmon::test
