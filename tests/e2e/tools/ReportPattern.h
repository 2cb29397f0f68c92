#pragma once

// The reports that end-to-end scenarios send through the gadget, and the
// text a reader shows for them, shared by the feeder and the reader so that
// both sides of a run agree on what was sent.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace e2e {

// Bytes of one report as the board sends it, without a report id.
inline constexpr std::size_t kReportBytes = 16;

using Report = std::array<std::uint8_t, kReportBytes>;

// Report number `index` of the feeder's fixed pattern:
//   bytes 0-1   index, high byte first
//   bytes 2-11  five 16-bit channels, high byte first; channel c (0-4) is
//               (index * 613 * (c + 1) + c * 12345) mod 65536
//   bytes 12-15 index mod 256, its complement, 0x5A, 0xA5
// Seen by a reader with the report id 0 in front, the channels sit in bytes
// 3-4, 5-6, 7-8, 9-10 and 11-12. The pattern repeats every 65536 reports.
Report patternReport(std::uint32_t index);

// Channel c (0-4) of patternReport(index).
std::uint16_t patternChannel(std::uint32_t index, unsigned channel);

// The log line of a report as received with its report id in front:
// "00 > 10 2A ..." (upper-case hex, " > " after the report id, single spaces
// between the other bytes, nothing at either end).
std::string logLine(std::uint8_t reportId, std::span<const std::uint8_t> bytes);

// Parses one report of exactly kReportBytes hex bytes separated by blanks
// ("00 10 2A ..."); nullopt for anything else.
std::optional<Report> parseReport(std::string_view text);

}  // namespace e2e
