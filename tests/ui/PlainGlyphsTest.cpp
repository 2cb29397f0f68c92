#include "ui/PlainGlyphs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <functional>
#include <vector>

namespace capmon {
namespace {

QImage Blank() {
  QImage image(420, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// How the painter is set up before a row is drawn both ways.
struct PainterSetup {
  const char* name;
  std::function<void(QPainter&)> apply;
};

// Rows are drawn with drawText and with PlainGlyphs, in a few fonts, at
// whole and fractional pen positions and under a clip, a moved or scaled
// painter and the selection's colours; the pixels must be the same. The
// rows hold a report line and every pair of the characters it is made of,
// so any kerning between them would show.
TEST(PlainGlyphs, DrawsThePixelsOfDrawText) {
  const QString set = QStringLiteral("0123456789ABCDEF >");
  std::vector<QString> rows = {QStringLiteral("00 > 0F 52 85 D1 63 68 59 7F 77")};
  for (const QChar c : set) {
    QString row;
    for (const QChar d : set) row += QString(c) + d;
    rows.push_back(row);
  }
  QFont bold = QApplication::font();
  bold.setBold(true);
  QFont large = QApplication::font();
  large.setPointSizeF(large.pointSizeF() * 1.7);
  const std::vector<PainterSetup> setups = {
      {"plain", [](QPainter&) {}},
      {"clipped", [](QPainter& p) { p.setClipRect(QRect(40, 4, 150, 12)); }},
      {"moved", [](QPainter& p) { p.translate(0.375, 0); }},
      {"scaled", [](QPainter& p) { p.scale(1.25, 1); }},
      {"selected",
       [](QPainter& p) {
         p.fillRect(QRect(0, 0, 420, 24), QApplication::palette().highlight());
         p.setPen(QApplication::palette().color(QPalette::HighlightedText));
       }},
  };
  for (const QFont& font : {QApplication::font(), bold, large}) {
    PlainGlyphs glyphs;
    glyphs.Prepare(font);
    const int baseline = 3 + QFontMetrics(font).ascent();
    for (const qreal x : {5.0, 5.25, 5.5, 6.0 + 45.0 / 64}) {
      for (const PainterSetup& setup : setups) {
        for (const QString& text : rows) {
          QImage expected = Blank();
          {
            QPainter painter(&expected);
            setup.apply(painter);
            painter.setFont(font);
            painter.drawText(QPointF(x, baseline), text);
          }
          QImage got = Blank();
          {
            QPainter painter(&got);
            setup.apply(painter);
            ASSERT_TRUE(glyphs.Draw(painter, QPointF(x, baseline), text));
          }
          EXPECT_EQ(got, expected) << text.toStdString() << " at " << x << ", " << setup.name
                                   << ", in " << font.toString().toStdString();
        }
      }
    }
  }
}

TEST(PlainGlyphs, LeavesOtherTextToTheTextLayout) {
  PlainGlyphs glyphs;
  glyphs.Prepare(QApplication::font());
  for (const QString& text : {QStringLiteral("caf\u00e9"), QStringLiteral("A\tB"),
                              QStringLiteral("fi"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd")}) {
    QImage image = Blank();
    QPainter painter(&image);
    EXPECT_FALSE(glyphs.Draw(painter, QPointF(5, 15), text));
    painter.end();
    EXPECT_EQ(image, Blank());
  }
}

}  // namespace
}  // namespace capmon
