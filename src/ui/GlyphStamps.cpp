/*
 * Draws a set of glyphs into off-screen images at 64 pen phases, keeps one image per distinct
 * rendering, and notes for each glyph row the span of pixels it touches. Build has to run first,
 * as it fills the images, the spans and the table from phase to rendering that Copy and Matches
 * read. Copy moves the spans into a picture, and Matches compares the same spans with a picture
 * already drawn. Both treat pixels as 32-bit QRgb values, so the target needs the same pixel
 * format as the stamps.
 */
#include "ui/GlyphStamps.h"

#include <QGlyphRun>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace capmon {

// The key is stored even if the stamps turn out unusable, so Built stays true for it and Usable
// tells the difference. m_cellOf needs no clearing, because the loop assigns every phase.
void GlyphStamps::Build(const QRawFont& font, const QList<quint32>& glyphs, const Key& key) {
  m_key = key;
  m_built = true;
  m_usable = true;
  m_images.clear();
  m_ink.clear();
  m_verified.clear();
  // Cells wide and tall enough that no ink of these glyphs reaches their
  // edge; the check below refuses the stamps if one does.
  const int em = static_cast<int>(std::ceil(font.ascent() + font.descent())) + 4;
  // Each cell leaves one em left of the pen and two right of it, two above the baseline and one
  // below. With ascent plus descent of 15.3, em is 16 + 4 = 20, the cell is 60 by 60, the pen is
  // at 20 and the baseline at 40.
  m_slot = 3 * em;
  m_pen = em;
  m_baseline = 2 * em;
  const int count = static_cast<int>(glyphs.size());
  const QSize size(m_slot * count, 3 * em);
  QGlyphRun run;
  run.setRawFont(font);
  run.setGlyphIndexes(glyphs);
  QList<QPointF> positions(glyphs.size());
  m_top = 0;
  m_bottom = 0;
  // Each phase drawn twice: as it will be shown, and white on black, where
  // every pixel a glyph covers at all comes out other than black (on the
  // background some faint coverage leaves the colour as it was, yet would
  // change a neighbour's ink it fell on).
  std::vector<QImage> masks;
  for (int phase = 0; phase < kPhases; ++phase) {
    // With a cell width of 60 and the pen at 20, glyph 2 at phase 16 lies at 120 + 20 + 16/64 =
    // 140.25.
    for (int j = 0; j < count; ++j)
      positions[j] = QPointF(m_slot * j + m_pen + phase / qreal(kPhases), 0);
    run.setPositions(positions);
    auto draw = [&](QRgb text, QRgb background) {
      QImage image(size, key.format);
      QPainter painter(&image);
      painter.setRenderHints(painter.renderHints(), false);
      painter.setRenderHints(key.hints, true);
      // The new image holds undefined pixels; Source mode replaces them outright instead of
      // blending with them.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.fillRect(image.rect(), QColor::fromRgba(background));
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter.setPen(QColor::fromRgba(text));
      painter.drawGlyphRun(QPointF(0, m_baseline), run);
      return image;
    };
    QImage image = draw(key.text, key.background);
    QImage mask = draw(qRgb(255, 255, 255), qRgb(0, 0, 0));
    bool found = false;
    for (std::size_t i = 0; i < m_images.size() && !found; ++i) {
      // The masks must agree too: two phases can look alike in the key's colours and still cover
      // different pixels, which would make their spans differ.
      if (m_images[i] != image || masks[i] != mask) continue;
      m_cellOf[static_cast<std::size_t>(phase)] = i;
      found = true;
    }
    if (found) continue;
    const QRgb black = qRgb(0, 0, 0);
    std::vector<Ink> inks(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
      Ink& ink = inks[static_cast<std::size_t>(j)];
      int top = -1;
      for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y)) + m_slot * j;
        int left = m_slot, right = -1;
        for (int x = 0; x < m_slot; ++x) {
          if (line[x] == black) continue;
          left = std::min(left, x);
          right = std::max(right, x);
        }
        if (right < 0) continue;
        // Ink on the border may be cut off or run into the next cell.
        if (left == 0 || right == m_slot - 1 || y == 0 || y == size.height() - 1) m_usable = false;
        // Index 0 of the spans is the first covered row. If rows 30 and 33 are covered, the resize
        // at 33 adds two empty spans, so row 33 lands at index 3.
        if (top < 0) top = y;
        // Rows between covered ones that are not covered: empty spans.
        ink.left.resize(static_cast<std::size_t>(y - top), m_slot);
        ink.right.resize(static_cast<std::size_t>(y - top), -m_slot);
        // With the pen at 20, covered pixels 21 to 27 become left 1 and right 8.
        ink.left.push_back(left - m_pen);
        ink.right.push_back(right + 1 - m_pen);
      }
      if (top < 0) continue;
      ink.top = top - m_baseline;
      m_top = std::min(m_top, ink.top);
      m_bottom = std::max(m_bottom, ink.Bottom());
    }
    // The index is taken before the push, and images, masks, ink and verified flags grow together,
    // so one index serves them all.
    m_cellOf[static_cast<std::size_t>(phase)] = m_images.size();
    m_images.push_back(std::move(image));
    masks.push_back(std::move(mask));
    m_ink.push_back(std::move(inks));
    m_verified.emplace_back(static_cast<std::size_t>(count), false);
  }
}

void GlyphStamps::Copy(QImage& target, QRect clip, int glyph, int phase, int x, int y) const {
  const Ink& ink = InkOf(glyph, phase);
  const QImage& image = m_images[Cell(phase)];
  // Maps target columns to image columns: with cell width 60, pen 20, glyph 2 and x = 100 it is
  // 40, so target column 101 reads column 141.
  const int fromX = m_slot * glyph + m_pen - x;
  const int fromY = m_baseline - y;
  uchar* bits = target.bits();  // once: scanLine() would check for sharing on every row
  const qsizetype stride = target.bytesPerLine();
  // QRect's bottom and right are the last row and column inside, hence the + 1 where they serve as
  // exclusive ends.
  const int from = std::max(y + ink.top, clip.top());
  const int to = std::min(y + ink.Bottom(), clip.bottom() + 1);
  for (int row = from; row < to; ++row) {
    const std::size_t r = static_cast<std::size_t>(row - y - ink.top);
    const int left = std::max(x + ink.left[r], clip.left());
    const int right = std::min(x + ink.right[r], clip.right() + 1);
    if (right <= left) continue;
    std::memcpy(reinterpret_cast<QRgb*>(bits + row * stride) + left,
                reinterpret_cast<const QRgb*>(image.constScanLine(row + fromY)) + left + fromX,
                static_cast<std::size_t>(right - left) * sizeof(QRgb));
  }
}

// Nothing is clipped here, so the caller must make sure that the ink lies wholly inside the
// target. A glyph without ink matches.
bool GlyphStamps::Matches(const QImage& target, int glyph, int phase, int x, int y) const {
  const Ink& ink = InkOf(glyph, phase);
  const QImage& image = m_images[Cell(phase)];
  const int fromX = m_slot * glyph + m_pen - x;
  const int fromY = m_baseline - y;
  for (int row = y + ink.top; row < y + ink.Bottom(); ++row) {
    const std::size_t r = static_cast<std::size_t>(row - y - ink.top);
    const int left = x + ink.left[r];
    const int right = x + ink.right[r];
    if (right <= left) continue;
    if (std::memcmp(reinterpret_cast<const QRgb*>(target.constScanLine(row)) + left,
                    reinterpret_cast<const QRgb*>(image.constScanLine(row + fromY)) + left + fromX,
                    static_cast<std::size_t>(right - left) * sizeof(QRgb)) != 0)
      return false;
  }
  return true;
}

}  // namespace capmon
