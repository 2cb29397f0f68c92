/*
 * Checks how ParseCommandLine turns an argument list into an action and its settings, and that the
 * usage text names the options. Two tables drive the same kind of test: one for simulation, help,
 * version and Qt's own options, the other for recording. Each case puts a program name in front of
 * its arguments, parses them and compares the action first. The settings are compared only when
 * the expected action is Run, so their values in other cases have no effect.
 */
#include "ui/CommandLine.h"

#include <gtest/gtest.h>

namespace capmon {
namespace {

using Action = CommandLine::Action;

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  Action action;
  bool simulate;
  double hz;
  // GoogleTest finds this through the argument's type and prints the case's name instead of a dump
  // of the object's bytes.
  friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
};

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, Parse) {
  const OptionCase& c = GetParam();
  // The parser is given the program name as the first element, as in argv.
  std::vector<std::string> args{"capmon"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandLine parsed = ParseCommandLine(args);
  // The parser's own message is added to a failure, which shows why an argument was refused.
  EXPECT_EQ(parsed.action, c.action) << parsed.error;
  if (c.action == Action::Run) {
    EXPECT_EQ(parsed.simulate, c.simulate);
    EXPECT_EQ(parsed.simulatedHz, c.hz);
  }
  // A refusal must come with some text; the wording is left open.
  if (c.action == Action::Error) {
    EXPECT_FALSE(parsed.error.empty());
  }
}

// The rate is 100 unless one is given with "=". Zero, negative, not-a-number and 100001 are
// refused, as is text after the number, so "10x" does not pass as 10. Qt's options are let through
// together with their values: "offscreen" after -platform is no error, though a lone "file.txt"
// is. Parsing goes on after a Qt option, so --bogus is still caught.
INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    testing::Values(
        OptionCase{"None", {}, Action::Run, false, 100},
        OptionCase{"Simulate", {"--simulate"}, Action::Run, true, 100},
        OptionCase{"SimulateRate", {"--simulate=20000"}, Action::Run, true, 20000},
        OptionCase{"SimulateFraction", {"--simulate=0.5"}, Action::Run, true, 0.5},
        OptionCase{"RateZero", {"--simulate=0"}, Action::Error, false, 0},
        OptionCase{"RateNegative", {"--simulate=-5"}, Action::Error, false, 0},
        OptionCase{"RateTooHigh", {"--simulate=100001"}, Action::Error, false, 0},
        OptionCase{"RateNotNumber", {"--simulate=fast"}, Action::Error, false, 0},
        OptionCase{"RateTrailing", {"--simulate=10x"}, Action::Error, false, 0},
        OptionCase{"RateEmpty", {"--simulate="}, Action::Error, false, 0},
        OptionCase{"RateNan", {"--simulate=nan"}, Action::Error, false, 0},
        OptionCase{"Help", {"--help"}, Action::Help, false, 0},
        OptionCase{"ShortHelp", {"-h"}, Action::Help, false, 0},
        OptionCase{"HelpAfterOthers", {"--simulate", "--help"}, Action::Help, false, 0},
        OptionCase{"Version", {"--version"}, Action::Version, false, 0},
        OptionCase{"Unknown", {"--frobnicate"}, Action::Error, false, 0},
        OptionCase{"Positional", {"file.txt"}, Action::Error, false, 0},
        OptionCase{"QtPlatform", {"-platform", "offscreen", "--simulate"}, Action::Run, true, 100},
        OptionCase{"QtPlatformInline", {"--platform=offscreen"}, Action::Run, false, 100},
        OptionCase{"QtFlag", {"-reverse"}, Action::Run, false, 100},
        OptionCase{"QtStyleThenUnknown", {"-style", "fusion", "--bogus"}, Action::Error, false, 0}),
    [](const testing::TestParamInfo<OptionCase>& p) { return std::string(p.param.name); });

// Like OptionCase, but for the recording settings; path and overwrite count only when action is
// Run.
struct RecordCase {
  const char* name;
  std::vector<std::string> args;
  Action action;
  std::string path;
  bool overwrite;
  friend void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }
};

class RecordOptions : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordOptions, Parse) {
  const RecordCase& c = GetParam();
  std::vector<std::string> args{"capmon"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandLine parsed = ParseCommandLine(args);
  EXPECT_EQ(parsed.action, c.action) << parsed.error;
  if (c.action == Action::Run) {
    EXPECT_EQ(parsed.recordPath, c.path);
    EXPECT_EQ(parsed.recordOverwrite, c.overwrite);
  }
}

// An empty path means that no recording was asked for, which is why an empty name has to be an
// error and not a silent run without a file. Overwriting without a file to record to is refused as
// well, but the order of the two options is free. A later --record replaces an earlier one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordOptions,
    testing::Values(
        RecordCase{"None", {"--simulate"}, Action::Run, "", false},
        RecordCase{"File", {"--record", "run.csv"}, Action::Run, "run.csv", false},
        RecordCase{"Inline", {"--record=run.csv"}, Action::Run, "run.csv", false},
        RecordCase{"StandardOutput", {"--record", "-"}, Action::Run, "-", false},
        // The value is the file's name even when it looks like an option.
        RecordCase{"DashName", {"--record", "--simulate"}, Action::Run, "--simulate", false},
        RecordCase{"Overwrite", {"--record-overwrite", "--record", "a"}, Action::Run, "a", true},
        RecordCase{"LastWins", {"--record", "a", "--record", "b"}, Action::Run, "b", false},
        RecordCase{"NoName", {"--record"}, Action::Error, "", false},
        RecordCase{"EmptyName", {"--record="}, Action::Error, "", false},
        RecordCase{"OverwriteAlone", {"--record-overwrite"}, Action::Error, "", false}),
    [](const testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

TEST(Usage, NamesTheOptions) {
  const std::string usage = Usage("capmon");
  for (const char* option :
       {"--simulate", "--help", "--version", "--record", "--record-overwrite"}) {
    // The option is printed on failure because the loop would otherwise not show which one was not
    // found.
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace capmon
