/*
 * Draws a row of text panels directly, without child labels, and keeps a size grip in the bottom
 * right corner; painting and outside callers share one calculation of the panel bounds.
 */
#include "ui/TStatusBar.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QResizeEvent>

namespace capmon {

TStatusBar::TStatusBar(QStringList texts, int panelWidth, QWidget* parent)
    : QWidget(parent),
      m_texts(std::move(texts)),
      m_panelWidth(panelWidth),
      m_grip(new QSizeGrip(this)) {
  setFont(QFont());  // the system's status-bar font, not the form's
}

QRect TStatusBar::PanelRect(qsizetype index) const {
  const int left = static_cast<int>(index) * m_panelWidth;
  // With three panels of 50 in a bar 400 wide, the last one runs from 100 to 400.
  const int right = index + 1 == m_texts.size() ? width() : left + m_panelWidth;
  return {left, 0, right - left, height()};
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (qsizetype i = 0; i < m_texts.size(); ++i) {
    const QRect r = PanelRect(i).adjusted(0, 2, -2, 0);
    qDrawShadePanel(&p, r, palette(), /*sunken=*/true, 1);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               m_texts[i]);
  }
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
  // No layout manages the grip, so it must be placed again whenever the bar changes size.
  const QSize g = m_grip->sizeHint();
  m_grip->setGeometry(width() - g.width(), height() - g.height(), g.width(), g.height());
  QWidget::resizeEvent(event);
}

}  // namespace capmon
