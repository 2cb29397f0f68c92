#pragma once

// The device link's text is 8-bit windows-1252; Qt's is UTF-16.

#include <QString>
#include <string>
#include <string_view>

namespace capmon {

// Every byte maps to one character, so nothing is lost.
QString FromAnsi(std::string_view bytes);

}  // namespace capmon
