#pragma once

// One input report as a library keeps it between its reader and Read: at most
// the bytes Read can hand out, how many there are, and when the report came
// in. Fixed size, so queues of them are reused and never allocate per report.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace capmon {

struct ReportRecord {
  // The program's report buffer holds 68 bytes; a library keeps no more.
  static constexpr std::size_t kCapacity = 68;

  std::array<std::uint8_t, kCapacity> bytes{};
  std::uint8_t size = 0;  // bytes of `bytes` in use, report id first
  // When the library's reader took the report from the system.
  std::chrono::steady_clock::time_point received{};
};

}  // namespace capmon
