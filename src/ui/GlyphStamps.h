#pragma once

// A few glyphs as Qt's raster engine draws them in one colour onto one
// opaque background, at each sub-pixel phase of the pen (QFixed: 1/64 px),
// so that a row of them can be copied into a picture instead of drawn.
// Copying gives drawGlyphRun's pixels only where the picture under the
// glyphs is that background and no two glyphs' ink meets (Qt blends a glyph
// over the one before); PlainGlyphs checks both before it copies.

#include <QImage>
#include <QList>
#include <QPainter>
#include <QRawFont>
#include <QRgb>
#include <vector>

namespace capmon {

class GlyphStamps {
 public:
  static constexpr int kPhases = 64;

  // What the stamps were drawn for: Qt picks the glyphs' kind (grey or
  // coloured sub-pixel coverage) by the painter's device, so that is part
  // of it too.
  struct Key {
    QImage::Format format = QImage::Format_Invalid;
    QRgb text = 0;
    QRgb background = 0;
    QPainter::RenderHints hints;
    int deviceType = 0;
    bool operator==(const Key&) const = default;
  };

  // Which pixels one glyph covers at all, row by row (relative to its
  // baseline), as spans relative to the pixel of its pen position; a row
  // it does not cover has left > right. Empty for a space.
  struct Ink {
    int top = 0;
    std::vector<int> left;
    std::vector<int> right;  // exclusive
    bool Empty() const { return left.empty(); }
    int Bottom() const { return top + static_cast<int>(left.size()); }
  };

  void Clear() { m_built = false; }
  bool Built(const Key& key) const { return m_built && key == m_key; }
  // Draws `glyphs` of `font` with drawGlyphRun at every phase.
  void Build(const QRawFont& font, const QList<quint32>& glyphs, const Key& key);
  // False when the stamps cannot stand for drawGlyphRun: a glyph's ink
  // reached the edge of its cell, or a copy differed from what Qt drew.
  bool Usable() const { return m_built && m_usable; }
  void Refuse() { m_usable = false; }

  const Ink& InkOf(int glyph, int phase) const {
    return m_ink[Cell(phase)][static_cast<std::size_t>(glyph)];
  }
  // Copies glyph `glyph` at phase `phase` with its pen pixel at (x, y)
  // (y: baseline) into `target`, within `clip` (target's coordinates).
  void Copy(QImage& target, QRect clip, int glyph, int phase, int x, int y) const;
  // Whether `target` holds exactly that glyph's ink there (none clipped).
  bool Matches(const QImage& target, int glyph, int phase, int x, int y) const;
  // A phase's glyphs once compared with what Qt drew in a real target.
  bool Verified(int glyph, int phase) const {
    return m_verified[Cell(phase)][static_cast<std::size_t>(glyph)];
  }
  void SetVerified(int glyph, int phase) {
    m_verified[Cell(phase)][static_cast<std::size_t>(glyph)] = true;
  }
  // The rows, relative to the baseline, any glyph covers.
  int Top() const { return m_top; }
  int Bottom() const { return m_bottom; }
  // How many different renderings the phases gave (1 without sub-pixel
  // positioning).
  int Renderings() const { return static_cast<int>(m_images.size()); }

 private:
  std::size_t Cell(int phase) const { return m_cellOf[static_cast<std::size_t>(phase)]; }

  Key m_key;
  bool m_built = false;
  bool m_usable = false;
  int m_slot = 0;      // width of one glyph's cell
  int m_pen = 0;       // pen pixel within a cell
  int m_baseline = 0;  // baseline row of the images
  int m_top = 0;
  int m_bottom = 0;
  std::vector<std::size_t> m_cellOf = std::vector<std::size_t>(kPhases, 0);
  std::vector<QImage> m_images;               // per distinct rendering
  std::vector<std::vector<Ink>> m_ink;        // per rendering, per glyph
  std::vector<std::vector<bool>> m_verified;  // per rendering, per glyph
};

}  // namespace capmon
