#pragma once

// Paces the paints of one top-level window to the refresh of its screen.
//
// Any widget of the window that calls update() marks itself dirty and Qt asks
// the window for an update; without pacing, each batch of posted events ends
// in a paint, hundreds of them a second at high report rates. The pacer holds
// such requests back until the next frame is due (the screen's refresh rate,
// 60 Hz when it is not known) and then lets one paint take everything that was
// marked meanwhile: at most one paint per refresh period, and nothing marked
// before a frame is left out of it. Qt posts no further request while one is
// held back, so updates between two frames cost only their own bookkeeping.
// A repaint() is paced the same way; paints of the window system's own
// (exposure, resizing) are not.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

#include "ui/FrameSchedule.h"

class QWidget;

namespace capmon {

class FramePacer : public QObject {
 public:
  using Clock = FrameSchedule::Clock;

  // Paces `window` from now on; the pacer is a child of it.
  explicit FramePacer(QWidget& window);

  // A fixed frame period instead of the screen's (for tests; nullopt: the
  // screen's again).
  void SetPeriodOverride(std::optional<Clock::duration> period);
  Clock::duration Period() const { return m_schedule.Period(); }

  // Frames painted through the pacer, and the longest of them (from the
  // start of the paint to the end of its copy to the screen).
  std::uint64_t FrameCount() const { return m_frames; }
  Clock::duration LongestFrame() const { return m_longest; }
  void ResetStatistics();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RequestFrame();
  void PaintFrame();
  Clock::duration ScreenPeriod() const;

  QWidget& m_window;
  std::optional<Clock::duration> m_override;
  FrameSchedule m_schedule;
  QTimer m_due;  // fires when a held-back frame is due
  bool m_painting = false;
  std::uint64_t m_frames = 0;
  Clock::duration m_longest{};
};

}  // namespace capmon
