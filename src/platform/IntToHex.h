#pragma once

// Upper-case hexadecimal with a minimum number of digits, as the log lines use.

#include <cstdint>
#include <string>

namespace capmon {

inline void AppendHex(std::string& out, std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char tmp[16];
  int n = 0;
  do {
    tmp[n++] = kDigits[value & 0xFu];
    value >>= 4;
  } while (value != 0 && n < 16);
  for (int i = n; i < digits; ++i) out.push_back('0');
  while (n > 0) out.push_back(tmp[--n]);
}

inline std::string IntToHex(std::uint64_t value, int digits) {
  std::string s;
  AppendHex(s, value, digits);
  return s;
}

}  // namespace capmon
