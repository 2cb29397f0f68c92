// Any bytes as UTF-8 device strings: the conversion to windows-1252 and the
// bounded copy into a caller's buffer of any size.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Windows1252.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace capmon;
  FuzzedDataProvider input(data, size);
  const auto told = input.ConsumeIntegralInRange<std::uint32_t>(0, 300);
  const std::string utf8 = input.ConsumeRemainingBytesAsString();
  const std::string text = Utf8ToWindows1252(utf8);
  // One byte per code point at most, and no code point takes less than one.
  if (text.size() > utf8.size()) std::abort();
  // Pure ASCII comes through unchanged.
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && text != utf8) std::abort();
  for (char c : text) (void)Windows1252ToCodePoint(static_cast<unsigned char>(c));

  std::unique_ptr<char[]> buffer(told == 0 ? nullptr : new char[told]);
  CopyText(text, buffer.get(), told);
  if (told > 0) {
    const std::size_t n = strnlen(buffer.get(), told);
    if (n == told || std::memcmp(buffer.get(), text.data(), n) != 0) std::abort();
  }
  return 0;
}
