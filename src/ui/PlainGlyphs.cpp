#include "ui/PlainGlyphs.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace capmon {

void PlainGlyphs::Prepare(const QFont& font) {
  if (m_prepared && font == m_font) return;
  m_font = font;
  m_prepared = true;
  m_stamps.Clear();
  m_raw = QRawFont::fromFont(font);
  if (!m_raw.isValid()) return;
  QString all;
  for (char16_t c = kFirst; c <= kLast; ++c) all.append(QChar(c));
  const QList<quint32> glyphs = m_raw.glyphIndexesForString(all);
  if (glyphs.size() != static_cast<qsizetype>(m_glyphs.size())) {
    m_raw = QRawFont();
    return;
  }
  for (std::size_t k = 0; k < m_glyphs.size(); ++k) m_glyphs[k] = glyphs[static_cast<qsizetype>(k)];
  // Kerning pairs a glyph with the next one only, so a table of pairs gives
  // a row's advances without asking the font for every row.
  m_stampGlyphs.clear();
  for (char16_t c = kFirst; c <= kLast; ++c) {
    if (!Plain(c)) continue;
    const std::size_t a = c - kFirst;
    m_stampOf[a] = static_cast<int>(m_stampGlyphs.size());
    m_stampGlyphs.push_back(m_glyphs[a]);
    m_advances[a][kRange] =
        m_raw.advancesForGlyphIndexes(QList<quint32>{m_glyphs[a]}, QRawFont::KernedAdvances)[0].x();
    for (char16_t d = kFirst; d <= kLast; ++d) {
      if (!Plain(d)) continue;
      const std::size_t b = d - kFirst;
      m_advances[a][b] = m_raw
                             .advancesForGlyphIndexes(QList<quint32>{m_glyphs[a], m_glyphs[b]},
                                                      QRawFont::KernedAdvances)[0]
                             .x();
    }
  }
  m_run.setRawFont(m_raw);
}

bool PlainGlyphs::Draw(QPainter& painter, QPointF origin, QStringView text, QColor background) {
  if (!m_raw.isValid()) return false;
  const qsizetype count = text.size();
  m_runGlyphs.resize(count);
  m_stampIndex.resize(count);
  for (qsizetype k = 0; k < count; ++k) {
    const char16_t c = text[k].unicode();
    if (!Plain(c)) return false;
    m_stampIndex[k] = c - kFirst;
    m_runGlyphs[k] = m_glyphs[c - kFirst];
  }
  // Kerned, as the text layout places them.
  m_positions.resize(count);
  qreal x = 0;
  for (qsizetype k = 0; k < count; ++k) {
    m_positions[k] = QPointF(x, 0);
    const std::size_t next = k + 1 < count ? static_cast<std::size_t>(m_stampIndex[k + 1]) : kRange;
    x += m_advances[static_cast<std::size_t>(m_stampIndex[k])][next];
  }
  const Direct direct =
      background.isValid() ? DrawDirect(painter, origin, background) : Direct::Unfit;
  if (direct == Direct::Copied) return true;
  m_run.setGlyphIndexes(m_runGlyphs);
  m_run.setPositions(m_positions);
  painter.drawGlyphRun(origin, m_run);
  if (direct == Direct::Drawn) Learn();
  return true;
}

PlainGlyphs::Direct PlainGlyphs::DrawDirect(QPainter& painter, QPointF origin, QColor background) {
  // Only where copying gives the same pixels (as TChart::DirectTarget): a
  // raster picture of 32-bit pixels, not shared, a whole-pixel shift, the
  // pen and composition drawGlyphRun would blend with as the stamps were.
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return Direct::Unfit;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return Direct::Unfit;
  auto* image = static_cast<QImage*>(device);
  if (image->format() != QImage::Format_RGB32 &&
      image->format() != QImage::Format_ARGB32_Premultiplied)
    return Direct::Unfit;
  if (!image->isDetached() || image->devicePixelRatio() != 1.0) return Direct::Unfit;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
      t.dy() != std::floor(t.dy()))
    return Direct::Unfit;
  const QPen& pen = painter.pen();
  if (painter.opacity() != 1.0 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern ||
      background.alpha() != 255)
    return Direct::Unfit;
  const GlyphStamps::Key key{image->format(), pen.color().rgba(), background.rgba(),
                             painter.renderHints(), painter.device()->devType()};
  if (!m_stamps.Built(key)) m_stamps.Build(m_raw, m_stampGlyphs, key);
  if (!m_stamps.Usable()) return Direct::Unfit;

  // Where Qt puts each glyph: the pen position in 1/64 px (exact here, as
  // the advances are whole 64ths), its pixel and its phase.
  const qreal baseline = origin.y() + t.dy();
  if (baseline != std::floor(baseline) || std::abs(baseline) > 1e6) return Direct::Unfit;
  m_baseline = static_cast<int>(baseline);
  const qsizetype count = m_positions.size();
  m_pixelX.resize(count);
  m_phase.resize(count);
  bool verified = true;
  // Per row, how far right the glyphs so far cover.
  m_reach.assign(static_cast<std::size_t>(m_stamps.Bottom() - m_stamps.Top()), INT_MIN);
  for (qsizetype k = 0; k < count; ++k) {
    const qreal fixed = (origin.x() + m_positions[k].x() + t.dx()) * GlyphStamps::kPhases;
    if (fixed != std::floor(fixed) || std::abs(fixed) > 1e9) return Direct::Unfit;
    const int pixel = static_cast<int>(std::floor(fixed / GlyphStamps::kPhases));
    const int phase = static_cast<int>(fixed) - pixel * GlyphStamps::kPhases;
    m_pixelX[k] = pixel;
    m_phase[k] = phase;
    const int stamp = m_stampOf[static_cast<std::size_t>(m_stampIndex[k])];
    const GlyphStamps::Ink& ink = m_stamps.InkOf(stamp, phase);
    if (ink.Empty()) continue;
    // Ink that meets ink drawn before it is blended over it, not over the
    // background. Neighbours share columns (a digit's faint edge beside the
    // next one's) but, so far seen, no pixel.
    for (std::size_t r = 0; r < ink.left.size(); ++r) {
      if (ink.right[r] <= ink.left[r]) continue;
      int& reach = m_reach[static_cast<std::size_t>(ink.top - m_stamps.Top()) + r];
      if (pixel + ink.left[r] < reach) return Direct::Unfit;
      reach = pixel + ink.right[r];
    }
    verified = verified && m_stamps.Verified(stamp, phase);
  }

  // What may be painted: the painter's clip, if any, and the system clip.
  QRect allowed = image->rect();
  if (painter.hasClipping()) {
    const QRegion clip = painter.clipRegion();
    if (clip.rectCount() != 1) return Direct::Unfit;
    allowed &= clip.boundingRect().translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  }
  m_visible.clear();
  const QRegion system = engine->systemClip();
  if (system.isEmpty()) {
    m_visible.push_back(allowed);
  } else {
    for (const QRect& r : system)
      if (r.intersects(allowed)) m_visible.push_back(r & allowed);
  }
  m_target = image;
  if (!verified) return Direct::Drawn;
  for (qsizetype k = 0; k < count; ++k) {
    const int stamp = m_stampOf[static_cast<std::size_t>(m_stampIndex[k])];
    if (m_stamps.InkOf(stamp, m_phase[k]).Empty()) continue;
    for (const QRect& r : m_visible)
      m_stamps.Copy(*image, r, stamp, m_phase[k], m_pixelX[k], m_baseline);
  }
  return Direct::Copied;
}

void PlainGlyphs::Learn() {
  // Qt draws a widget's glyphs with the font's own kind of coverage and an
  // image's with grey, and the stamps were drawn into an image: each
  // stamp is trusted only once it was seen equal to what Qt drew here.
  for (qsizetype k = 0; k < m_positions.size(); ++k) {
    const int stamp = m_stampOf[static_cast<std::size_t>(m_stampIndex[k])];
    const int phase = m_phase[k];
    const GlyphStamps::Ink& ink = m_stamps.InkOf(stamp, phase);
    if (ink.Empty() || m_stamps.Verified(stamp, phase)) continue;
    const int left = *std::min_element(ink.left.begin(), ink.left.end());
    const int right = *std::max_element(ink.right.begin(), ink.right.end());
    const QRect inked(m_pixelX[k] + left, m_baseline + ink.top, right - left,
                      ink.Bottom() - ink.top);
    bool whole = false;
    for (const QRect& r : m_visible) whole = whole || r.contains(inked);
    if (!whole) continue;
    if (!m_stamps.Matches(*m_target, stamp, phase, m_pixelX[k], m_baseline)) {
      m_stamps.Refuse();
      return;
    }
    m_stamps.SetVerified(stamp, phase);
  }
}

}  // namespace capmon
