/*
 * Formats and decodes a fixed 17-byte span without keeping state, returning both results by value.
 */
#include "device/ReportDecoder.h"

namespace capmon {

// The formatter writes without bounds checks, so the buffer must match its output: 2 + 2 + 3 * 16
// = 52.
static_assert(kReportLineLength == 2 + 2 + 3 * (kInterpretedReportBytes - 1));

ReportLine FormatReportLine(std::span<const std::uint8_t, kInterpretedReportBytes> report) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  ReportLine line;
  char* out = line.chars.data();
  auto hex = [&](std::uint8_t byte) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0xFu];
  };
  hex(report[0]);
  *out++ = ' ';
  *out++ = '>';
  for (std::size_t i = 1; i < report.size(); ++i) {
    *out++ = ' ';
    hex(report[i]);
  }
  return line;
}

std::array<ChannelPoint, kChannelCount> DecodeChannels(
    std::span<const std::uint8_t, kInterpretedReportBytes> report) {
  // Bytes 0x01, 0x02 give 1 * 256 + 2 = 258; the maximum, 65535, is exact in a double.
  auto pair = [&](std::size_t high) {
    return static_cast<double>(report[high] * 256u + report[high + 1]);
  };
  return {{{1, pair(3)}, {2, pair(5)}, {3, pair(7)}, {4, pair(9)}, {0, pair(11)}}};
}

}  // namespace capmon
