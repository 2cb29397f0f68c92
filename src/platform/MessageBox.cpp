#include "platform/MessageBox.h"

#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace capmon {

namespace {

// Qt would centre a parentless box over its transient parent (the active
// window) when it has one; this box belongs to the screen.
class ScreenCentredBox : public QMessageBox {
 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (const QScreen* s = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->availableGeometry().center());
      move(frame.topLeft());
    }
  }
};

}  // namespace

int ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
  ScreenCentredBox box;
  box.setWindowTitle(caption);
  // Texts may come from a device or an exception: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setIcon(icon);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  return IDOK;
}

}  // namespace capmon
