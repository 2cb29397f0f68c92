#pragma once

// The rows of a recording: CSV with a header, one row per report, and the
// board's attach and detach as comment rows. Qt-free.
//
//   time_s,series1,series2,series3,series4,series5,report
//   # attached Glimmerton Cap. Sensor SIM-0001
//   0.000125,52011,48873,50120,49544,51233,00000B...
//
// time_s: seconds since the first report, with microseconds. series1..5: the
// channel values by series index (index 0 is series1), left empty for a
// report shorter than the 17 bytes the window interprets. report: every byte as sent, upper-case
// hex without spaces.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace capmon::record {

inline constexpr std::string_view kHeader =
    "time_s,series1,series2,series3,series4,series5,report\n";

void AppendReportRow(std::string& out, std::chrono::nanoseconds sinceFirst,
                     std::span<const std::uint8_t> report);

// Control characters in the device's strings become '?', so a string can
// never end the comment and start a row of its own.
void AppendAttachedRow(std::string& out, std::string_view product, std::string_view serial);
void AppendDetachedRow(std::string& out);

}  // namespace capmon::record
