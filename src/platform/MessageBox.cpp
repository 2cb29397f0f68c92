#include "platform/MessageBox.h"

#include <QPushButton>

namespace capmon {

int ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
  // Without a parent, Qt centres the box on the screen.
  QMessageBox box;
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
