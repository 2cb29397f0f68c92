/*
 * Losses are tallied per cause under one mutex, in a pending count that each told line clears and
 * a total that only grows; CounterWatch takes no lock and turns counter jumps into skipped values.
 */
#include "hidlib/LossLog.h"

#include <cstdio>
#include <utility>

namespace capmon::hidlib {

void LossLog::Count(LossCause cause, std::uint64_t reports) {
  if (reports == 0) return;
  std::lock_guard lock(m_mutex);
  m_pending[static_cast<std::size_t>(cause)] += reports;
  m_total[static_cast<std::size_t>(cause)] += reports;
}

std::string LossLog::Due(Clock::time_point now) {
  std::lock_guard lock(m_mutex);
  const std::uint64_t gap = m_pending[static_cast<std::size_t>(LossCause::CounterGap)];
  const std::uint64_t full = m_pending[static_cast<std::size_t>(LossCause::QueueFull)];
  if (gap + full == 0) return {};
  // Losses held back here stay pending and go into a later line; the first is told at once.
  if (m_lastTold && now - *m_lastTold < std::chrono::seconds(1)) return {};
  m_lastTold = now;
  m_pending = {};
  const std::uint64_t all = m_total[0] + m_total[1];
  char line[256];
  std::snprintf(line, sizeof line,
                "lost %llu reports: %llu never reached capmon (gaps in the board's counter), "
                "%llu found the window's queue full; %llu lost since start",
                static_cast<unsigned long long>(gap + full), static_cast<unsigned long long>(gap),
                static_cast<unsigned long long>(full), static_cast<unsigned long long>(all));
  return line;
}

std::uint64_t LossLog::Total(LossCause cause) const {
  std::lock_guard lock(m_mutex);
  return m_total[static_cast<std::size_t>(cause)];
}

std::uint64_t CounterWatch::Next(std::span<const std::uint8_t> report) {
  if (report.size() < m_offset + 2) return 0;
  const auto value = static_cast<std::uint16_t>(report[m_offset] << 8 | report[m_offset + 1]);
  // Stored even when the jump is then taken as a restart, so the next report is measured from the
  // new value.
  const std::optional<std::uint16_t> last = std::exchange(m_last, value);
  if (!last) return 0;
  // The cast wraps modulo 65536: from 0xFFFE to 0x0001 gives 2. A repeated value gives 0xFFFF,
  // which counts as 0 below.
  const auto skipped = static_cast<std::uint16_t>(value - *last - 1);
  return skipped < 0x8000 ? skipped : 0;
}

}  // namespace capmon::hidlib
