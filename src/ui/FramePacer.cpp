#include "ui/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace capmon {

namespace {

constexpr double kFallbackHz = 60.0;

FrameSchedule::Clock::duration PeriodOf(double hz) {
  if (!std::isfinite(hz) || hz < 1.0) hz = kFallbackHz;
  return std::chrono::duration_cast<FrameSchedule::Clock::duration>(
      std::chrono::duration<double>(1.0 / hz));
}

}  // namespace

FramePacer::FramePacer(QWidget& window)
    : QObject(&window), m_window(window), m_schedule(PeriodOf(kFallbackHz)) {
  m_due.setSingleShot(true);
  m_due.setTimerType(Qt::PreciseTimer);
  connect(&m_due, &QTimer::timeout, this, &FramePacer::RequestFrame);
  window.installEventFilter(this);
}

void FramePacer::SetPeriodOverride(std::optional<Clock::duration> period) {
  m_override = period;
  m_schedule.SetPeriod(period ? *period : ScreenPeriod());
}

void FramePacer::ResetStatistics() {
  m_frames = 0;
  m_longest = {};
}

FramePacer::Clock::duration FramePacer::ScreenPeriod() const {
  const QScreen* screen = m_window.screen();
  return PeriodOf(screen != nullptr ? screen->refreshRate() : kFallbackHz);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &m_window) return false;
  if (event->type() == QEvent::Show) {
    // Filters installed later are asked first. Widgets that take the
    // window's update request to get ready for a paint (as the chart does)
    // install theirs when shown; taking the front again, after them, they
    // see only the requests that paint.
    m_window.installEventFilter(this);
    return false;
  }
  if (event->type() != QEvent::UpdateRequest || m_painting) return false;
  // Qt's own request is always taken here; the paint goes through PaintFrame,
  // which times it.
  RequestFrame();
  return true;
}

void FramePacer::RequestFrame() {
  // The window may have moved to a screen with another refresh rate.
  m_schedule.SetPeriod(m_override ? *m_override : ScreenPeriod());
  const Clock::time_point now = Clock::now();
  if (m_schedule.TryStart(now)) {
    m_due.stop();
    PaintFrame();
    return;
  }
  if (m_due.isActive()) return;
  // Rounded up: a timer never fires before its time, so the frame is due then.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_schedule.NextFrame() - now);
  m_due.start(wait);
}

void FramePacer::PaintFrame() {
  const Clock::time_point start = Clock::now();
  m_painting = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_painting};
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(&m_window, &request);
  const Clock::duration took = Clock::now() - start;
  ++m_frames;
  if (took > m_longest) m_longest = took;
}

}  // namespace capmon
