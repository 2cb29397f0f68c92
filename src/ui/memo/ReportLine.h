#pragma once

// A report's log line and its 17 bytes, both ways. The memo keeps report
// lines as their bytes and rebuilds the text whenever it is shown, copied or
// saved, so the two directions must agree byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/ReportDecoder.h"

namespace capmon::memo {

using ReportBytes = std::array<std::uint8_t, kInterpretedReportBytes>;

// Whether `line` is exactly a report line ("00 > 10 2A ..", upper-case
// digits, single spaces), so that a line that only looks similar stays text.
// Writes its 17 bytes to `out` (also, meaningless, when it is not).
bool ParseReportLine(std::string_view line, std::uint8_t* out);

// Writes the kReportLineLength characters of the line for `bytes` to `out`.
template <typename Char>
void WriteReportLine(const std::uint8_t* bytes, Char* out) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  auto hex = [&](std::uint8_t b) {
    *out++ = static_cast<Char>(kDigits[b >> 4]);
    *out++ = static_cast<Char>(kDigits[b & 15]);
  };
  hex(bytes[0]);
  *out++ = Char(' ');
  *out++ = Char('>');
  for (std::size_t i = 1; i < kInterpretedReportBytes; ++i) {
    *out++ = Char(' ');
    hex(bytes[i]);
  }
}

}  // namespace capmon::memo
