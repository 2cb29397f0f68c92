#include "device/ReportDecoder.h"

#include "platform/IntToHex.h"

namespace capmon {

std::string FormatReportLine(std::span<const std::uint8_t, kInterpretedReportBytes> report) {
  std::string line;
  line.reserve(kReportLineLength);
  AppendHex(line, report[0], 2);
  line += " >";
  for (std::size_t i = 1; i < report.size(); ++i) {
    line.push_back(' ');
    AppendHex(line, report[i], 2);
  }
  return line;
}

std::array<ChannelPoint, kChannelCount> DecodeChannels(
    std::span<const std::uint8_t, kInterpretedReportBytes> report) {
  auto pair = [&](std::size_t high) {
    return static_cast<double>(report[high] * 256u + report[high + 1]);
  };
  return {{{1, pair(3)}, {2, pair(5)}, {3, pair(7)}, {4, pair(9)}, {0, pair(11)}}};
}

}  // namespace capmon
