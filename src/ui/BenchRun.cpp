#include "ui/BenchRun.h"

#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "device/BoardIdentity.h"
#include "hidlib/SensorModel.h"
#include "ui/CommandLine.h"
#include "ui/Unit1.h"

namespace capmon {

namespace {

// Time for the window to settle after its first frame (fonts, glyph caches,
// the first batches of the queue) before the figures are taken.
constexpr int kSettleMs = 2000;
constexpr int kDrainPollMs = 5;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long long UnixNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The counter of a log line "RR > CH CL ...": bytes 1 and 2, big-endian.
int LineCounter(const QString& line) {
  if (line.size() < 11 || line.mid(2, 3) != QStringLiteral(" > ")) return -1;
  bool okHigh = false;
  bool okLow = false;
  const int high = line.mid(5, 2).toInt(&okHigh, 16);
  const int low = line.mid(8, 2).toInt(&okLow, 16);
  return okHigh && okLow ? high * 256 + low : -1;
}

}  // namespace

BenchRun::BenchRun(TForm1& form, cUSBInterface& board, const CommandLine& options,
                   std::shared_ptr<const std::atomic<std::uint64_t>> sent)
    : QObject(&form),
      m_form(form),
      m_board(board),
      m_seconds(options.benchSeconds),
      m_checkMemo(!options.benchWithoutMemo),
      m_sent(std::move(sent)) {
  if (options.benchWithoutMemo) {
    form.SetMemoWidth(0);
    form.SetReportLog(nullptr);
  }
  Preload(options.benchPreload, options.simulatedHz);
  form.installEventFilter(this);
}

void BenchRun::Preload(std::uint64_t points, double hz) {
  // The board's own kind of data, from a run that came before.
  const SensorModel model(2, hz);
  for (std::uint64_t n = 0; n < points; ++n) {
    const auto channels = model.Channels(n);
    for (int s = 0; s < 5; ++s) m_form.AppendSeriesValue(s, channels[static_cast<std::size_t>(s)]);
  }
  m_preloaded = points;
}

std::uint64_t BenchRun::Handled() const { return m_form.Series1->Count() - m_preloaded; }

bool BenchRun::eventFilter(QObject* watched, QEvent* event) {
  if (!m_painted && watched == &m_form && event->type() == QEvent::Paint) {
    m_painted = true;
    // Runs once this paint pass, children and the copy to the screen
    // included, has returned to the loop.
    QTimer::singleShot(0, this, &BenchRun::FirstFrame);
  }
  return false;
}

void BenchRun::FirstFrame() {
  std::printf("bench: started first_frame_unix_ns=%lld\n", UnixNanoseconds());
  std::fflush(stdout);
  if (m_seconds <= 0) {
    m_form.close();
    return;
  }
  QTimer::singleShot(kSettleMs, this, &BenchRun::BeginMeasuring);
}

void BenchRun::BeginMeasuring() {
  m_form.Frames().ResetStatistics();
  m_handledStart = Handled();
  m_wallStart = Clock::now();
  m_cpuStart = ProcessCpuSeconds();
  std::printf("bench: measuring\n");
  std::fflush(stdout);
  QTimer::singleShot(static_cast<int>(m_seconds * 1000), Qt::PreciseTimer, this,
                     &BenchRun::EndMeasuring);
}

void BenchRun::EndMeasuring() {
  const double cpu = ProcessCpuSeconds() - m_cpuStart;
  const double wall = std::chrono::duration<double>(Clock::now() - m_wallStart).count();
  const std::uint64_t reports = Handled() - m_handledStart;
  const auto frames = m_form.Frames().FrameCount();
  const double longestMs =
      std::chrono::duration<double, std::milli>(m_form.Frames().LongestFrame()).count();
  std::printf(
      "bench: measured cpu_s=%.4f wall_s=%.4f reports=%llu frames=%llu longest_frame_ms=%.2f "
      "frame_period_ms=%.3f points_per_series=%llu\n",
      cpu, wall, static_cast<unsigned long long>(reports), static_cast<unsigned long long>(frames),
      longestMs, std::chrono::duration<double, std::milli>(m_form.Frames().Period()).count(),
      static_cast<unsigned long long>(m_form.Series1->Count()));
  std::fflush(stdout);
  // Returns once the board posts no more; what it posted is still queued.
  m_board.SetReadNotify(m_board.GetHandle(BOARD_VENDOR_ID, BOARD_PRODUCT_ID), kLongFalse);
  m_sentTotal = m_sent->load();
  Drain();
}

void BenchRun::Drain() {
  if (Handled() < m_sentTotal) {
    QTimer::singleShot(kDrainPollMs, this, &BenchRun::Drain);
    return;
  }
  CheckMemo();
  m_form.close();
}

void BenchRun::CheckMemo() {
  if (!m_checkMemo) {
    // Without the memo, the chart's points tell what was handled.
    const std::uint64_t handled = Handled();
    std::printf("bench: kept sent=%llu points=%llu missing=%llu\n",
                static_cast<unsigned long long>(m_sentTotal),
                static_cast<unsigned long long>(handled),
                static_cast<unsigned long long>(m_sentTotal > handled ? m_sentTotal - handled : 0));
    std::fflush(stdout);
    return;
  }
  // Line 0 is the memo's own first line; report k is line k + 1, its counter
  // k modulo 2^16.
  TMemo& memo = *m_form.Memo1;
  const qsizetype lines = memo.LineCount();
  std::uint64_t missing = 0;
  std::uint64_t outOfOrder = 0;
  int last = -1;
  std::uint64_t expected = 0;
  for (qsizetype i = 1; i < lines; ++i) {
    const int counter = LineCounter(memo.Line(i));
    if (counter != static_cast<int>(expected & 0xFFFF)) {
      ++outOfOrder;
    }
    last = counter;
    ++expected;
  }
  if (m_sentTotal > expected) missing = m_sentTotal - expected;
  std::printf(
      "bench: kept sent=%llu lines=%lld last_counter=%d expected_last_counter=%llu missing=%llu "
      "out_of_order=%llu\n",
      static_cast<unsigned long long>(m_sentTotal), static_cast<long long>(lines - 1), last,
      static_cast<unsigned long long>(m_sentTotal == 0 ? 0 : (m_sentTotal - 1) & 0xFFFF),
      static_cast<unsigned long long>(missing), static_cast<unsigned long long>(outOfOrder));
  std::fflush(stdout);
}

}  // namespace capmon
