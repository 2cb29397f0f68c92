/*
 * Turns a left-button drag into a width for the neighbouring control. The press records the global
 * x and the starting width, moves shift only the patterned line, and the release removes the line
 * and hands the final width to the callback. Line and result use the same limits, so the line
 * shows where the edge will land.
 */
#include "ui/TSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace capmon {

namespace {

constexpr int kMinimumWidth = 30;
constexpr int kRoomRight = 33;

class PatternedLine : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
  }
};

}  // namespace

int HeldSplitWidth(int proposed, int clientWidth) {
  // For a client width of 400, a proposed 390 is held to 367 and 30 gives 0. A client narrower
  // than 33 also gives 0, never a negative width.
  if (proposed <= kMinimumWidth) return 0;
  return std::max(0, std::min(proposed, clientWidth - kRoomRight));
}

TSplitter::TSplitter(QWidget* control, std::function<void(int)> apply, QWidget* parent)
    : QWidget(parent), m_control(control), m_apply(std::move(apply)) {
  setCursor(Qt::SplitHCursor);
}

int TSplitter::ProposedWidth(const QMouseEvent* event) const {
  const int x = qRound(event->globalPosition().x());
  return HeldSplitWidth(m_startWidth + x - m_pressX, parentWidget()->width());
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_control) return;
  m_dragging = true;
  m_pressX = qRound(event->globalPosition().x());
  m_startWidth = m_control->width();
  m_line = new PatternedLine(parentWidget());
  m_line->setGeometry(geometry());
  m_line->show();
  m_line->raise();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging) return;
  m_line->move(m_control->x() + ProposedWidth(event), y());
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_dragging || event->button() != Qt::LeftButton) return;
  m_dragging = false;
  delete m_line;
  m_line = nullptr;
  m_apply(ProposedWidth(event));
}

}  // namespace capmon
