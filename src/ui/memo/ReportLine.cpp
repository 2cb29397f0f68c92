#include "ui/memo/ReportLine.h"

#include <array>

namespace capmon::memo {

namespace {

// Digit values, 0x10 for anything else (lower case included: it would not
// give back the same text). A table and one check at the end, instead of a
// branch per character, written straight into the store (BM_StoreAppend:
// 63 -> 49 ns a line).
constexpr std::array<std::uint8_t, 256> kHexValue = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(0x10);
  for (int c = 0; c < 10; ++c)
    table[static_cast<std::size_t>('0' + c)] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c)
    table[static_cast<std::size_t>('A' + c)] = static_cast<std::uint8_t>(10 + c);
  return table;
}();

}  // namespace

bool ParseReportLine(std::string_view line, std::uint8_t* out) {
  if (line.size() != kReportLineLength) return false;
  auto at = [&](std::size_t i) -> unsigned {
    return kHexValue[static_cast<unsigned char>(line[i])];
  };
  // Byte 0 at 0, " >" at 2, then " XX" for each further byte from 4 on.
  bool ok = line[2] == ' ' && line[3] == '>';
  unsigned invalid = at(0) | at(1);
  out[0] = static_cast<std::uint8_t>(at(0) << 4 | at(1));
  for (std::size_t i = 1; i < kInterpretedReportBytes; ++i) {
    const std::size_t p = 4 + 3 * (i - 1);
    ok &= line[p] == ' ';
    invalid |= at(p + 1) | at(p + 2);
    out[i] = static_cast<std::uint8_t>(at(p + 1) << 4 | at(p + 2));
  }
  return ok && (invalid & 0x10) == 0;
}

}  // namespace capmon::memo
