// Soak: the whole program (the real form on the simulated board) on a real X
// display for minutes at a high report rate, with Clear pressed now and then,
// checked from inside as a user would look at it:
//   - every report appears once in the memo, in order (the board's counter,
//     bytes 1-2, goes up by one from line to line);
//   - each series holds exactly the reports since the last Clear, each point
//     the channel value of its memo line;
//   - memory grows only by the data held: resident memory per report, from
//     the end of a warm-up to the end, against a budget;
//   - no frame over the budget: the longest time the window's thread was
//     away from its event loop (a 5 ms timer that comes late shows it).
// Reads the window only through the memo's Line/LineCount and the series'
// Count/YValue. Prints one summary line; exit status 0 when all held.
//
// Usage: capmon_soak [--seconds S] [--hz HZ] [--clear-every S]
//                    [--bytes-per-report B] [--frame-ms MS] [Qt options]

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "hidlib/SimulatedBoard.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "ui/Unit1.h"

namespace capmon {
namespace {

struct Options {
  double seconds = 600;
  double hz = 8000;
  double clearEvery = 47;
  double bytesPerReport = 64;  // the memo's and the chart's budget together
  double frameMs = 50;
  double warmUp = 20;  // seconds before memory is first measured
};

double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Byte `index` of a memo line "00 > 10 2A ...", -1 when it is not hex.
int LineByte(const QString& line, int index) {
  const qsizetype at = index == 0 ? 0 : 5 + 3 * (index - 1);
  if (line.size() < at + 2) return -1;
  const int high = HexDigit(line[at]);
  const int low = HexDigit(line[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

class Soak {
 public:
  Soak(TForm1& form, const Options& options)
      : m_form(form), m_options(options), m_nextClear(options.clearEvery) {
    m_clock.start();
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_frameTimer, &QTimer::timeout, [this] { Frame(); });
    m_frameTimer.start(5);
    QObject::connect(&m_checkTimer, &QTimer::timeout, [this] { Check(); });
    m_checkTimer.start(1000);
  }

  int Result() const { return m_failed ? 1 : 0; }

 private:
  double Seconds() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e9; }

  void Fail(const std::string& what) {
    if (!m_failed) m_firstFailure = what;
    m_failed = true;
  }

  void Frame() {
    const double now = Seconds();
    // Late by more than the timer's own period: the thread was busy.
    if (m_lastFrame > 0) m_longestMs = std::max(m_longestMs, (now - m_lastFrame) * 1000 - 5);
    m_lastFrame = now;
  }

  void Check() {
    CheckNewLines();
    const double now = Seconds();
    if (m_warmBytes == 0 && now >= m_options.warmUp) {
      m_warmBytes = ResidentBytes();
      m_warmLines = m_form.Memo1->LineCount();
    }
    if (now >= m_nextClear) {
      m_form.Clear->click();
      m_pointsFrom = m_form.Memo1->LineCount();
      ++m_clears;
      for (int s = 0; s < m_form.Chart1->SeriesCount(); ++s) {
        if (m_form.Chart1->Series(s)->Count() != 0) Fail("a series is not empty after Clear");
      }
      m_nextClear += m_options.clearEvery;
    }
    if (now >= m_options.seconds) Finish();
  }

  // Lines that came since the last look: the counter goes on by one, and
  // each series' point for the line holds the line's channel value.
  void CheckNewLines() {
    TMemo& memo = *m_form.Memo1;
    const qsizetype lines = memo.LineCount();
    constexpr std::array<int, 5> kPairOfSeries = {11, 3, 5, 7, 9};
    for (; m_checked < lines; ++m_checked) {
      if (m_checked == 0) {
        if (memo.Line(0) != "Memo1") Fail("the first memo line is not Memo1");
        continue;
      }
      const QString line = memo.Line(m_checked);
      const int high = LineByte(line, 1);
      const int low = LineByte(line, 2);
      if (line.size() != 52 || high < 0 || low < 0) {
        Fail("memo line " + std::to_string(m_checked) + " is not a report line");
        continue;
      }
      const int counter = high * 256 + low;
      if (m_lastCounter >= 0 && counter != ((m_lastCounter + 1) & 0xFFFF)) {
        Fail("memo line " + std::to_string(m_checked) + ": counter " + std::to_string(counter) +
             " after " + std::to_string(m_lastCounter));
        m_missing += static_cast<std::uint64_t>((counter - m_lastCounter - 1) & 0xFFFF);
      }
      m_lastCounter = counter;
      ++m_reports;
      if (m_checked < m_pointsFrom) continue;  // cleared from the chart since
      const auto point = static_cast<std::size_t>(m_checked - m_pointsFrom);
      for (int s = 0; s < 5; ++s) {
        const TFastLineSeries& series = *m_form.Chart1->Series(s);
        const int pair = kPairOfSeries[static_cast<std::size_t>(s)];
        const double want = LineByte(line, pair) * 256 + LineByte(line, pair + 1);
        if (point >= series.Count() || series.YValue(point) != want) {
          Fail("series " + std::to_string(s) + " point " + std::to_string(point) +
               " is not memo line " + std::to_string(m_checked));
          break;
        }
      }
    }
    const auto since = static_cast<std::size_t>(lines - std::min(lines, m_pointsFrom));
    for (int s = 0; s < m_form.Chart1->SeriesCount(); ++s) {
      if (m_form.Chart1->Series(s)->Count() != since)
        Fail("series " + std::to_string(s) + " holds " +
             std::to_string(m_form.Chart1->Series(s)->Count()) + " points, not the " +
             std::to_string(since) + " reports since the last Clear");
    }
  }

  void Finish() {
    m_frameTimer.stop();
    m_checkTimer.stop();
    const double seconds = Seconds();
    const double grown = ResidentBytes() - m_warmBytes;
    const double heldSinceWarm =
        static_cast<double>(std::max<qsizetype>(1, m_form.Memo1->LineCount() - m_warmLines));
    const double perReport = grown / heldSinceWarm;
    const double expected = m_options.hz * seconds;
    if (static_cast<double>(m_reports) < 0.95 * expected)
      Fail("the window kept up with " + std::to_string(m_reports) + " of about " +
           std::to_string(static_cast<long long>(expected)) + " reports");
    if (perReport > m_options.bytesPerReport) Fail("memory grew by more than the data held");
    if (m_longestMs > m_options.frameMs) Fail("a frame took longer than the budget");
    std::printf(
        "soak: %s: %.0f s at %.0f reports/s: %llu reports in the memo, %llu missing, %d clears; "
        "memory +%.1f MB after the warm-up = %.1f B per report (budget %.0f); longest frame "
        "%.1f ms (budget %.0f)%s%s\n",
        m_failed ? "FAIL" : "ok", seconds, m_options.hz, static_cast<unsigned long long>(m_reports),
        static_cast<unsigned long long>(m_missing), m_clears, grown / 1e6, perReport,
        m_options.bytesPerReport, m_longestMs, m_options.frameMs,
        m_failed ? "; first failure: " : "", m_firstFailure.c_str());
    std::fflush(stdout);
    m_form.close();
  }

  TForm1& m_form;
  const Options m_options;
  QElapsedTimer m_clock;
  QTimer m_frameTimer;
  QTimer m_checkTimer;
  double m_lastFrame = 0;
  double m_longestMs = 0;
  double m_nextClear;
  double m_warmBytes = 0;
  qsizetype m_warmLines = 0;
  qsizetype m_checked = 0;
  qsizetype m_pointsFrom = 1;  // the memo line of the chart's first point
  int m_lastCounter = -1;
  std::uint64_t m_reports = 0;
  std::uint64_t m_missing = 0;
  int m_clears = 0;
  bool m_failed = false;
  std::string m_firstFailure;
};

int SoakMain(int argc, char** argv) {
  Options options;
  options.clearEvery = 47;
  int qtArgc = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](double& field) {
      if (i + 1 >= argc) std::exit(2);
      field = std::atof(argv[++i]);
    };
    if (arg == "--seconds") {
      value(options.seconds);
    } else if (arg == "--hz") {
      value(options.hz);
    } else if (arg == "--clear-every") {
      value(options.clearEvery);
    } else if (arg == "--bytes-per-report") {
      value(options.bytesPerReport);
    } else if (arg == "--frame-ms") {
      value(options.frameMs);
    } else {
      argv[qtArgc++] = argv[i];  // left for Qt
    }
  }
  options.warmUp = std::min(options.warmUp, options.seconds / 3);
  SimulatedBoard board(&PostMessage, {options.hz, 1});
  TApplication app(qtArgc, argv);
  app.Initialize();
  TForm1* Form1 = nullptr;
  app.CreateForm(Form1, board);
  Soak soak(*Form1, options);
  app.Run();
  return soak.Result();
}

}  // namespace
}  // namespace capmon

int main(int argc, char** argv) { return capmon::SoakMain(argc, argv); }
