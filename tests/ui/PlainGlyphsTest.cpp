#include "ui/PlainGlyphs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <vector>

namespace capmon {
namespace {

QImage Blank() {
  QImage image(420, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// Rows are drawn with drawText and with PlainGlyphs, in a few fonts; the
// pixels must be the same. The rows hold a report line and every pair of
// the characters it is made of, so any kerning between them would show.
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
  for (const QFont& font : {QApplication::font(), bold, large}) {
    PlainGlyphs glyphs;
    glyphs.Prepare(font);
    const int baseline = 3 + QFontMetrics(font).ascent();
    for (const QString& text : rows) {
      QImage expected = Blank();
      {
        QPainter painter(&expected);
        painter.setFont(font);
        painter.drawText(5, baseline, text);
      }
      QImage got = Blank();
      {
        QPainter painter(&got);
        ASSERT_TRUE(glyphs.Draw(painter, QPointF(5, baseline), text));
      }
      EXPECT_EQ(got, expected) << text.toStdString() << " in " << font.toString().toStdString();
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
