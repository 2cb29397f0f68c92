/*
 * Looks up the glyphs of a fixed character range once per font, then draws rows by table lookup
 * through a reused glyph run. Prepare has to come before Draw, which refuses a row before painting
 * anything, so the caller can still lay it out in full.
 */
#include "ui/PlainGlyphs.h"

#include <QPainter>

namespace capmon {

void PlainGlyphs::Prepare(const QFont& font) {
  if (m_prepared && font == m_font) return;
  m_font = font;
  m_prepared = true;
  m_raw = QRawFont::fromFont(font);
  if (!m_raw.isValid()) return;
  QString all;
  for (char16_t c = kFirst; c <= kLast; ++c) all.append(QChar(c));
  const QList<quint32> glyphs = m_raw.glyphIndexesForString(all);
  // The table is indexed by character, so it needs exactly one glyph for each. Dropping the raw
  // font makes Draw refuse every row until another font is prepared.
  if (glyphs.size() != static_cast<qsizetype>(m_glyphs.size())) {
    m_raw = QRawFont();
    return;
  }
  const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
  for (std::size_t k = 0; k < m_glyphs.size(); ++k) {
    m_glyphs[k] = glyphs[static_cast<qsizetype>(k)];
    m_advances[k] = advances[static_cast<qsizetype>(k)].x();
  }
  m_run.setRawFont(m_raw);
}

bool PlainGlyphs::Draw(QPainter& painter, QPointF origin, QStringView text) {
  if (!m_raw.isValid()) return false;
  m_runGlyphs.resize(text.size());
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t c = text[k].unicode();
    if (!Plain(c)) return false;
    // 'A' is 0x41 and kFirst 0x20, so it uses entry 33.
    m_runGlyphs[k] = m_glyphs[c - kFirst];
  }
  // Kerned, as the text layout places them.
  const QList<QPointF> advances =
      m_raw.advancesForGlyphIndexes(m_runGlyphs, QRawFont::KernedAdvances);
  m_positions.resize(text.size());
  qreal x = 0;
  for (qsizetype k = 0; k < text.size(); ++k) {
    m_positions[k] = QPointF(x, 0);
    x += advances[k].x();
  }
  m_run.setGlyphIndexes(m_runGlyphs);
  m_run.setPositions(m_positions);
  painter.drawGlyphRun(origin, m_run);
  return true;
}

}  // namespace capmon
