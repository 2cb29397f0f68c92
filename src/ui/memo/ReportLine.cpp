#include "ui/memo/ReportLine.h"

namespace capmon::memo {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case would not give back the same text
}

}  // namespace

std::optional<ReportBytes> ParseReportLine(std::string_view line) {
  if (line.size() != kReportLineLength) return std::nullopt;
  ReportBytes bytes{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 1) {
      if (line[at] != ' ' || line[at + 1] != '>') return std::nullopt;
      at += 2;
    }
    if (i > 0) {
      if (line[at] != ' ') return std::nullopt;
      ++at;
    }
    const int high = HexDigit(line[at]);
    const int low = HexDigit(line[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    at += 2;
  }
  return bytes;
}

}  // namespace capmon::memo
