#pragma once

// When the next frame may start. Frames fall on a fixed grid of refresh
// periods, as on a screen's vertical refresh: at most one frame starts in any
// one period, and a frame that starts late (the thread was busy) takes the
// period it starts in, so the next one is due at the next grid point, never
// one whole period after the late frame.

#include <chrono>
#include <cstdint>

namespace capmon {

class FrameSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameSchedule(Clock::duration period) : m_period(period) {}

  // Ignored unless positive. Re-anchors the grid at the next frame.
  void SetPeriod(Clock::duration period) {
    if (period <= Clock::duration::zero() || period == m_period) return;
    m_period = period;
    m_anchored = false;
  }
  Clock::duration Period() const { return m_period; }

  // A frame is wanted at `now`. True: it may start now, and its period is
  // taken. False: wait until NextFrame().
  bool TryStart(Clock::time_point now) {
    if (!m_anchored) {
      m_anchored = true;
      m_origin = now;
      m_next = now + m_period;
      return true;
    }
    if (now < m_next) return false;
    // The first grid point after now: however late this frame is, the next
    // keeps to the grid.
    const auto periods = (now - m_origin) / m_period + 1;
    m_next = m_origin + periods * m_period;
    return true;
  }

  // The earliest time the next frame may start (meaningful once one started).
  Clock::time_point NextFrame() const { return m_next; }

 private:
  Clock::duration m_period;
  bool m_anchored = false;
  Clock::time_point m_origin{};
  Clock::time_point m_next{};
};

}  // namespace capmon
