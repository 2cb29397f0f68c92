#pragma once

// The application's modal message box: the given text as plain text, one
// "OK" button that Enter and Esc also press, centred on the screen. Posted
// messages go on being handled while it is open.

#include <QMessageBox>
#include <QString>

namespace capmon {

// What MessageBox answers: the box has only the one button.
inline constexpr int IDOK = 1;

int ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon);

}  // namespace capmon
