#pragma once

// The program's texts are 8-bit windows-1252; the system gives device strings
// as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace capmon {

// Every code point windows-1252 can hold becomes its byte, every other one a
// single '?'. Bytes that are not well-formed UTF-8 become '?' too (one per
// maximal broken sequence); a surrogate encoded on its own, or a pair of them,
// counts as one code point, so it is one '?'.
std::string Utf8ToWindows1252(std::string_view utf8);

// The character a byte stands for. The five bytes windows-1252 leaves
// undefined stand for the C1 control of the same value, as on Windows, so a
// caption read back gives the bytes that were set.
char32_t Windows1252ToCodePoint(unsigned char byte);

// Writes at most size-1 bytes of `text` and a zero byte into `buffer`; with
// size 0 nothing is written.
void CopyText(std::string_view text, char* buffer, std::uint32_t size);

}  // namespace capmon
