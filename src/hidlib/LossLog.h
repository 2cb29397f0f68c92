#pragma once

// Reports lost on their way to the window, counted where the loss can be
// seen, and told at most once a second, so that a loss is never silent and a
// storm of them does not flood the terminal. Qt-free, thread-safe.
//
// What can be seen: a gap in a counter that the board puts into its reports
// (reports the kernel dropped before anyone read them), and a report that
// found the library's queue for the window full. A kernel drop of a board
// without a counter cannot be seen by anyone above the kernel.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace capmon::hidlib {

enum class LossCause : std::size_t {
  CounterGap,  // the board's counter skipped values
  QueueFull,   // the window did not take its reports in time
};

class LossLog {
 public:
  using Clock = std::chrono::steady_clock;

  void Count(LossCause cause, std::uint64_t reports);

  // The line to tell now: empty unless reports were lost since the last line
  // and that line is at least a second old.
  std::string Due(Clock::time_point now);

  std::uint64_t Total(LossCause cause) const;

 private:
  static constexpr std::size_t kCauses = 2;

  mutable std::mutex m_mutex;
  std::array<std::uint64_t, kCauses> m_pending{};
  std::array<std::uint64_t, kCauses> m_total{};
  std::optional<Clock::time_point> m_lastTold;
};

// Follows a 16-bit counter (high byte first) at a fixed offset of each report
// and answers how many values were skipped. A jump of half the range or more
// is taken as the board starting over, not as a loss.
class CounterWatch {
 public:
  explicit CounterWatch(std::size_t offset) : m_offset(offset) {}

  // Reports missing before this one; 0 for the first and for a report too
  // short to hold the counter.
  std::uint64_t Next(std::span<const std::uint8_t> report);

 private:
  std::size_t m_offset;
  std::optional<std::uint16_t> m_last;
};

}  // namespace capmon::hidlib
