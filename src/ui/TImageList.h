#pragma once

// A list of same-sized pictures, each with a transparency mask.

#include <QBitmap>
#include <QPixmap>
#include <vector>

namespace capmon {

class TImageList {
 public:
  // Draws `count` pictures of width x height in code.
  TImageList(int count, int width, int height);

  int Count() const { return static_cast<int>(m_pictures.size()); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const QPixmap& Picture(int index) const { return m_pictures.at(static_cast<std::size_t>(index)); }
  QBitmap Mask(int index) const { return Picture(index).mask(); }

 private:
  int m_width;
  int m_height;
  std::vector<QPixmap> m_pictures;
};

}  // namespace capmon
