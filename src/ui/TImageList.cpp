/*
 * Paints a fixed set of pictures once, when the list is constructed, and afterwards only hands
 * them out. Picture 0 is a broom and the others are framed sine traces told apart by colour and
 * phase. Being QPixmaps, they need the Qt GUI application object to exist first.
 */
#include "ui/TImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace capmon {

namespace {

// A sweeping brush for "Clear".
void DrawBroom(QPainter& p, int w, int h) {
  p.setPen(QPen(QColor(120, 72, 30), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(w * 0.75, h * 0.1), QPointF(w * 0.45, h * 0.55));
  QPainterPath bristles;
  bristles.moveTo(w * 0.38, h * 0.5);
  bristles.lineTo(w * 0.56, h * 0.62);
  bristles.lineTo(w * 0.4, h * 0.92);
  bristles.lineTo(w * 0.12, h * 0.78);
  bristles.closeSubpath();
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(QColor(230, 190, 60));
  p.drawPath(bristles);
}

// A small sine trace in a frame: a generic "chart" picture.
void DrawTrace(QPainter& p, int w, int h, const QColor& colour, int phase) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(4, 6, w - 8, h - 12), 4, 4);
  QPainterPath trace;
  for (int x = 8; x <= w - 8; ++x) {
    // With h = 32 the curve stays between 8 and 24, inside the frame's 6 to 26.
    const double y = h / 2.0 + (h / 4.0) * std::sin((x + phase) * 0.25);
    if (x == 8) {
      trace.moveTo(x, y);
    } else {
      trace.lineTo(x, y);
    }
  }
  p.setPen(QPen(colour, 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(trace);
}

QPixmap Draw(int index, int w, int h) {
  QPixmap pm(w, h);
  // A new pixmap's content is undefined; what stays transparent here is what Mask() leaves out.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (index == 0) {
    DrawBroom(p, w, h);
  } else {
    // Hues step by 47 degrees and wrap: picture 8 gets 376 % 360 = 16.
    const QColor colour = QColor::fromHsv((index * 47) % 360, 200, 200);
    DrawTrace(p, w, h, colour, index * 5);
  }
  return pm;
}

}  // namespace

TImageList::TImageList(int count, int width, int height) : m_width(width), m_height(height) {
  m_pictures.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) m_pictures.push_back(Draw(i, width, height));
}

}  // namespace capmon
