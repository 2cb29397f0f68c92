#pragma once

// The device link's text is 8-bit windows-1252; Qt's is UTF-16.

#include <QString>
#include <string>
#include <string_view>

namespace capmon {

// Every byte maps to one character; the five bytes 1252 leaves undefined map
// to the C1 control of the same value, as Windows does, so nothing is lost.
QString FromAnsi(std::string_view bytes);

}  // namespace capmon
