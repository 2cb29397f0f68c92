/*
 * Turns recorded events into text rows, appended to the caller's buffer without clearing it. A
 * report row is built left to right: time, channel columns, hex bytes. Every row ends in a
 * newline, which the recorder searches for to find where a row cut short begins.
 */
#include "record/RowFormatter.h"

#include <array>
#include <charconv>

#include "device/ReportDecoder.h"

namespace capmon::record {
namespace {

void AppendUnsigned(std::string& out, std::uint64_t value) {
  // Twenty digits hold the largest 64-bit value, so the conversion always fits.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendTime(std::string& out, std::chrono::nanoseconds sinceFirst) {
  // Only reports of two devices read on two threads can come out of order.
  const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(sinceFirst).count();
  if (us < 0) out.push_back('-');
  // Negated as unsigned, because negating the smallest int64 would overflow.
  const std::uint64_t magnitude =
      us < 0 ? 0 - static_cast<std::uint64_t>(us) : static_cast<std::uint64_t>(us);
  AppendUnsigned(out, magnitude / 1000000);
  out.push_back('.');
  std::uint64_t fraction = magnitude % 1000000;
  char six[6];
  // Filled from the right to keep leading zeros: 125 us ends up as 0.000125.
  for (int i = 5; i >= 0; --i) {
    six[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  out.append(six, sizeof six);
}

void AppendText(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
  }
}

}  // namespace

void AppendReportRow(std::string& out, std::chrono::nanoseconds sinceFirst,
                     std::span<const std::uint8_t> report) {
  AppendTime(out, sinceFirst);

  // A report shorter than the bytes the window interprets leaves the
  // series empty rather than make values up.
  if (report.size() >= kInterpretedReportBytes) {
    // Placed by series index, so the columns do not depend on the decoder's order.
    std::array<std::uint16_t, kChannelCount> bySeries{};
    for (const ChannelPoint& p : DecodeChannels(report.first<kInterpretedReportBytes>()))
      bySeries[static_cast<std::size_t>(p.seriesIndex)] = static_cast<std::uint16_t>(p.value);
    for (const std::uint16_t v : bySeries) {
      out.push_back(',');
      AppendUnsigned(out, v);
    }
  } else {
    // One comma per channel; with the one before the hex, a short report keeps the full column
    // count.
    out.append(kChannelCount, ',');
  }

  out.push_back(',');
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t at = out.size();
  out.resize(at + 2 * report.size());
  // Taken after the resize, which may move the buffer.
  char* hex = out.data() + at;
  for (const std::uint8_t b : report) {
    *hex++ = kDigits[b >> 4];
    *hex++ = kDigits[b & 0xF];
  }
  out.push_back('\n');
}

void AppendAttachedRow(std::string& out, std::string_view product, std::string_view serial) {
  out += "# attached ";
  AppendText(out, product);
  out.push_back(' ');
  AppendText(out, serial);
  out.push_back('\n');
}

void AppendDetachedRow(std::string& out) { out += "# detached\n"; }

}  // namespace capmon::record
