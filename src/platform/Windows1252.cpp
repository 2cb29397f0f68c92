/*
 * Converts UTF-8 text to windows-1252, maps single bytes back to code points, and copies text into
 * fixed buffers. The conversion loop relies on DecodeOne to report at least one byte taken even on
 * failure, so it moves forward at every step. Each step emits one byte, so the output is never
 * longer than the input. One table serves both directions.
 */
#include "platform/Windows1252.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace capmon {
namespace {

constexpr char kReplacement = '?';

// The code points windows-1252 puts at 0x80..0x9F; 0 where it has none.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<char> ToWindows1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    // U+2122 is found at index 25, giving byte 0x99.
    if (kHighControls[i] != 0 && kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

char32_t Windows1252ToCodePoint(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char32_t cp = kHighControls[byte - 0x80u];
  // An unassigned byte such as 0x81 comes back as U+0081.
  return cp != 0 ? cp : byte;
}

namespace {

struct Decoded {
  char32_t cp = 0;
  std::size_t length = 1;  // bytes taken, at least 1
  bool valid = false;
};

// Decodes one sequence at the start of `s`. Surrogates (ED A0..BF xx) are let
// through as code points so the caller can treat a pair as one character.
Decoded DecodeOne(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Needs a non-empty `s`; both calls check that input remains.
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;  // shorter forms are over-long
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, 1, false};
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= s.size()) return {0, i, false};
    const unsigned char b = byte(i);
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xBF;
    // The offending byte is not counted, so decoding resumes on it: E2 41 gives '?' and then 'A'.
    if (b < min || b > max) return {0, i, false};
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  return {cp, i, true};
}

bool IsHighSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool IsLowSurrogate(char32_t cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

}  // namespace

std::string Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Decoded d = DecodeOne(utf8.substr(i));
    i += d.length;
    if (!d.valid) {
      out.push_back(kReplacement);
      continue;
    }
    if (IsHighSurrogate(d.cp) && i < utf8.size()) {
      // Taking the low half here makes a pair one '?' instead of two; a lone surrogate also
      // becomes '?'.
      const Decoded next = DecodeOne(utf8.substr(i));
      if (next.valid && IsLowSurrogate(next.cp)) i += next.length;
    }
    out.push_back(ToWindows1252(d.cp).value_or(kReplacement));
  }
  return out;
}

void CopyText(std::string_view text, char* buffer, std::uint32_t size) {
  if (size == 0 || buffer == nullptr) return;
  // One byte is kept for the terminator: size 4 takes at most three. Size 0 has already returned,
  // so the subtraction cannot wrap.
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1u);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace capmon
