/*
 * Generates numbered test reports and converts report bytes to and from hex text. patternReport
 * builds its channel bytes from patternChannel, so a value computed for one channel agrees with
 * the full report. The text functions share no state with the generator, and parseReport reads
 * bare bytes, not the " >" form that logLine writes.
 */
#include "ReportPattern.h"

#include <cctype>

namespace e2e {

std::uint16_t patternChannel(std::uint32_t index, unsigned channel) {
  // Unsigned overflow wraps at 2^32, a multiple of 65536, so the low 16 bits stay right for large
  // indexes. Index 1, channel 1 gives 1226 + 12345 = 13571, sent as 35 03 in bytes 4-5.
  const std::uint32_t value = index * 613U * (channel + 1U) + channel * 12345U;
  return static_cast<std::uint16_t>(value & 0xFFFFU);
}

Report patternReport(std::uint32_t index) {
  Report r{};
  r[0] = static_cast<std::uint8_t>((index >> 8U) & 0xFFU);
  r[1] = static_cast<std::uint8_t>(index & 0xFFU);
  for (unsigned c = 0; c < 5; ++c) {
    const std::uint16_t v = patternChannel(index, c);
    r[2 + 2 * c] = static_cast<std::uint8_t>(v >> 8U);
    r[3 + 2 * c] = static_cast<std::uint8_t>(v & 0xFFU);
  }
  r[12] = static_cast<std::uint8_t>(index & 0xFFU);
  r[13] = static_cast<std::uint8_t>(~index & 0xFFU);
  r[14] = 0x5A;
  r[15] = 0xA5;
  return r;
}

namespace {

void appendHex(std::string& out, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back(kDigits[byte >> 4U]);
  out.push_back(kDigits[byte & 0x0FU]);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // The cast matters: tolower is undefined for negative char values other than EOF.
  const int lower = std::tolower(static_cast<unsigned char>(c));
  if (lower >= 'a' && lower <= 'f') {
    return lower - 'a' + 10;
  }
  return -1;
}

}  // namespace

std::string logLine(std::uint8_t reportId, std::span<const std::uint8_t> bytes) {
  std::string line;
  line.reserve(5 + 3 * bytes.size());
  appendHex(line, reportId);
  line += " >";
  for (const std::uint8_t b : bytes) {
    line.push_back(' ');
    appendHex(line, b);
  }
  return line;
}

std::optional<Report> parseReport(std::string_view text) {
  Report r{};
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
      ++i;
      continue;
    }
    // Guards both the read of the second digit and the write into r, so a 17th byte is refused.
    if (i + 1 >= text.size() || count == r.size()) {
      return std::nullopt;
    }
    const int hi = hexValue(text[i]);
    const int lo = hexValue(text[i + 1]);
    // Requires a blank or the end after two digits, so "001" fails.
    const bool separated =
        i + 2 == text.size() || text[i + 2] == ' ' || text[i + 2] == '\t' || text[i + 2] == '\r';
    if (hi < 0 || lo < 0 || !separated) {
      return std::nullopt;
    }
    r[count++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  if (count != r.size()) {
    return std::nullopt;
  }
  return r;
}

}  // namespace e2e
