#include "ui/AnsiText.h"

#include "platform/Windows1252.h"

namespace capmon {

QString FromAnsi(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    // Every windows-1252 character lies in the Basic Multilingual Plane.
    out.append(QChar(static_cast<char16_t>(Windows1252ToCodePoint(static_cast<unsigned char>(c)))));
  }
  return out;
}

}  // namespace capmon
