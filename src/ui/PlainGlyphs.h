#pragma once

// Draws rows made of the characters of report lines (hex digits, space, '>')
// as QPainter::drawText does, from glyphs and advances looked up once per
// font instead of shaping every row again. Other text can take ligatures
// ("fi") or kerning from the font's layout tables, which only the full text
// layout applies.
// Shaping was half of the memo's paint, and at 1,000 reports/s nearly every
// row in view is new in each frame, so laying rows out once and keeping them
// buys nothing there. Measured (capmon --simulate=HZ --bench=8 on Xvfb, the
// two binaries alternating): 0.89-0.93 s -> 0.84-0.85 s of CPU per 8 s at
// 1,000 reports/s, 1.12-1.19 s -> 1.05 s at 8,000/s. A test draws both ways
// and compares the pixels.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QStringView>
#include <array>

class QPainter;

namespace capmon {

class PlainGlyphs {
 public:
  // Call before drawing with `font`; cheap while the font stays the same.
  void Prepare(const QFont& font);
  // Draws `text` with its baseline starting at `origin`; returns false, and
  // draws nothing, when the text holds another character (which then needs
  // the full text layout).
  bool Draw(QPainter& painter, QPointF origin, QStringView text);

 private:
  static constexpr char16_t kFirst = u' ';
  static constexpr char16_t kLast = u'F';
  static bool Plain(char16_t c) {
    return c == u' ' || c == u'>' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
  }

  QFont m_font;
  bool m_prepared = false;
  QRawFont m_raw;
  std::array<quint32, kLast - kFirst + 1> m_glyphs{};
  std::array<qreal, kLast - kFirst + 1> m_advances{};
  QList<quint32> m_runGlyphs;
  QList<QPointF> m_positions;
  QGlyphRun m_run;
};

}  // namespace capmon
