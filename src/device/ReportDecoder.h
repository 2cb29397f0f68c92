#pragma once

// Turns the first 17 bytes of an input report into the log line and the five
// channel values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace capmon {

inline constexpr std::size_t kInterpretedReportBytes = 17;
inline constexpr std::size_t kReportLineLength = 52;
inline constexpr std::size_t kChannelCount = 5;

struct ChannelPoint {
  int seriesIndex;
  double value;
};

// A log line in a buffer of its own size: making one allocates nothing, as
// thousands are made a second.
struct ReportLine {
  std::array<char, kReportLineLength> chars{};
  std::string_view View() const { return {chars.data(), chars.size()}; }
};

// "00 > 10 2A ..": two upper-case hex digits per byte, " > " after byte 0.
ReportLine FormatReportLine(std::span<const std::uint8_t, kInterpretedReportBytes> report);

// Big-endian pairs 3-4, 5-6, 7-8, 9-10, 11-12 go to series 1, 2, 3, 4, 0, in
// that order: series 0 gets its point last.
std::array<ChannelPoint, kChannelCount> DecodeChannels(
    std::span<const std::uint8_t, kInterpretedReportBytes> report);

}  // namespace capmon
