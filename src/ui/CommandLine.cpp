/*
 * Turns the program's arguments into a CommandLine and builds the help text. ParseCommandLine
 * walks the arguments once from left to right, filling the result as it goes, and leaves at once
 * on help, version or the first argument it can not accept. Errors are returned as a value too:
 * Fail makes a result whose action is Error and which carries the message. Options that depend on
 * each other are compared after the walk, so their order does not matter.
 */
#include "ui/CommandLine.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace capmon {

namespace {

// Options QApplication takes itself, with and without a value.
constexpr std::string_view kQtWithValue[] = {"platform",
                                             "platformpluginpath",
                                             "platformtheme",
                                             "plugin",
                                             "qwindowgeometry",
                                             "qwindowicon",
                                             "qwindowtitle",
                                             "session",
                                             "display",
                                             "geometry",
                                             "style",
                                             "stylesheet",
                                             "name",
                                             "title",
                                             "visual",
                                             "fn",
                                             "font",
                                             "bg",
                                             "background",
                                             "fg",
                                             "foreground",
                                             "btn",
                                             "button",
                                             "im",
                                             "inputstyle",
                                             "dialogs",
                                             "qmljsdebugger",
                                             "ncols",
                                             "cmap"};
// These take no value, so the argument after one is parsed as an option of its own.
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb",
                                         "dograb",  "sync",        "testability"};

// The match is exact and case-sensitive. N is deduced from the array, so a list can grow without a
// count to keep in step.
template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view name) {
  for (std::string_view s : list) {
    if (s == name) return true;
  }
  return false;
}

// The whole text must be one number: "250" passes, while "250x" stops at the x and an empty text
// has nothing to read, so both fail. hz is written only on success.
bool ParseHz(std::string_view text, double& hz) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "nan", which would slip past the range check below, since both of its
  // comparisons are false for a NaN.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return false;
  if (value <= 0 || value > kMaxSimulatedHz) return false;
  hz = value;
  return true;
}

// A whole rate as the messages write it.
std::string HzText(double hz) { return std::to_string(std::llround(hz)); }

// An unsigned T refuses a minus sign and a value too large for it. A double can come back infinite
// or NaN, so the caller has to test for that.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

// Starts from a fresh CommandLine, so whatever earlier arguments had set is dropped.
CommandLine Fail(std::string message) {
  CommandLine c;
  c.action = CommandLine::Action::Error;
  c.error = std::move(message);
  return c;
}

}  // namespace

// args[0] is skipped as the program's name, and an empty list gives the defaults. When an option
// with a value is repeated, the last one wins. A help request after an unacceptable argument is
// not reached, because the error returns first.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      result.action = CommandLine::Action::Help;
      return result;
    }
    if (arg == "--version") {
      result.action = CommandLine::Action::Version;
      return result;
    }
    if (arg == "--simulate") {
      result.simulate = true;
      continue;
    }
    if (arg.starts_with("--simulate=")) {
      // The prefix is 11 characters long, so "--simulate=250" leaves "250" to parse.
      if (!ParseHz(arg.substr(11), result.simulatedHz)) {
        return Fail("invalid report rate '" + std::string(arg.substr(11)) +
                    "': expected a number of reports per second above 0 and at most " +
                    HzText(kMaxSimulatedHz));
      }
      result.simulate = true;
      continue;
    }
    if (arg.starts_with("--bench=")) {
      double seconds = 0;
      // A negative time must not get through, because a negative benchSeconds stands for no
      // benchmark; 0 is a valid time.
      if (!ParseNumber(arg.substr(8), seconds) || !std::isfinite(seconds) || seconds < 0)
        return Fail("invalid benchmark time '" + std::string(arg.substr(8)) +
                    "': expected a number of seconds, 0 or more");
      result.benchSeconds = seconds;
      continue;
    }
    if (arg.starts_with("--bench-preload=")) {
      if (!ParseNumber(arg.substr(16), result.benchPreload))
        return Fail("invalid number of points '" + std::string(arg.substr(16)) + "'");
      continue;
    }
    if (arg == "--bench-without-memo") {
      result.benchWithoutMemo = true;
      continue;
    }
    if (arg == "--record" || arg.starts_with("--record=")) {
      const bool inlineValue = arg != "--record";
      if (!inlineValue && i + 1 >= args.size()) return Fail("option '--record' needs a file name");
      // The next argument is taken whatever it starts with, which lets "-" through for standard
      // output. Stepping i keeps the loop from reading the name again as an option.
      result.recordPath = inlineValue ? std::string(arg.substr(9)) : args[++i];
      // Catches "--record=" as well as an empty argument after --record; an empty path would
      // otherwise mean that nothing is recorded.
      if (result.recordPath.empty()) return Fail("option '--record' needs a file name");
      continue;
    }
    if (arg == "--record-overwrite") {
      result.recordOverwrite = true;
      continue;
    }
    // One dash or two are accepted before a Qt option. A lone "-" is too short for this branch and
    // ends as an unknown option.
    if (arg.size() > 1 && arg[0] == '-') {
      std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
      const bool inlineValue = name.find('=') != std::string_view::npos;
      // "-style=fusion" gives "style". Without an '=' find returns npos, and substr keeps the
      // whole name.
      name = name.substr(0, name.find('='));
      if (Contains(kQtFlags, name)) continue;
      if (Contains(kQtWithValue, name)) {
        // Without this step the value, such as "offscreen" after "-platform", would be refused as
        // an unknown option. If the option comes last, i passes the end and the loop stops.
        if (!inlineValue) ++i;  // its value follows
        continue;
      }
    }
    return Fail("unknown option '" + std::string(arg) + "'");
  }
  // benchSeconds starts at -1, so 0 or more means that --bench was given.
  if (result.benchSeconds >= 0 && !result.simulate)
    return Fail("--bench measures the simulated board: give --simulate too");
  if (result.recordOverwrite && result.recordPath.empty())
    return Fail("option '--record-overwrite' needs '--record FILE'");
  return result;
}

// The rates come from the same constants the parser uses, so the help follows a change of either.
std::string Usage(const std::string& program) {
  return "Usage: " + program +
         " [--simulate[=HZ]] [--record FILE [--record-overwrite]] [Qt options]\n"
         "Monitor for the capacitive sensor board (USB HID 0cbc:0123).\n"
         "\n"
         "  --simulate[=HZ]  use the built-in simulated board, sending HZ reports per second\n"
         "                   (default " +
         HzText(kDefaultSimulatedHz) + ", at most " + HzText(kMaxSimulatedHz) +
         ")\n"
         "  --record FILE    write every report of the board to FILE as it is read, as CSV\n"
         "                   (time_s,series1,...,series5,report; '#' rows for attach and\n"
         "                   detach); '-' is standard output. FILE must not exist yet\n"
         "  --record-overwrite\n"
         "                   with --record: replace FILE if it exists\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n"
         "Without --simulate, capmon watches the USB HID devices attached to this machine.\n"
         "Ctrl+C, SIGTERM and SIGHUP close capmon as closing its window does; a second one\n"
         "ends it at once.\n";
}

}  // namespace capmon
