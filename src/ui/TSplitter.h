#pragma once

// A vertical bar that resizes the control on its left. While the left button
// is held a patterned line follows the mouse; the new width is applied on
// release.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace capmon {

// Width the control gets for a proposed width: at most the client width less
// 33 (the bar and 30 pixels for the control on the right); 30 or less closes
// the control.
int HeldSplitWidth(int proposed, int clientWidth);

class TSplitter : public QWidget {
 public:
  // `control` is resized; `apply` sets its width (the form lays itself out).
  TSplitter(QWidget* control, std::function<void(int)> apply, QWidget* parent);

  bool Dragging() const { return m_dragging; }
  // The patterned line shown while dragging (null when not dragging).
  const QWidget* DragLine() const { return m_line; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int ProposedWidth(const QMouseEvent* event) const;

  QPointer<QWidget> m_control;
  std::function<void(int)> m_apply;
  bool m_dragging = false;
  int m_pressX = 0;
  int m_startWidth = 0;
  QWidget* m_line = nullptr;
};

}  // namespace capmon
