#pragma once

// The application's title, used as the caption of its message boxes: the
// program file's name without folder, cut at its first dot, with every
// letter after the first in lower case; the first stays as it is.

#include <QString>
#include <QStringView>

namespace capmon {

QString TitleFromPath(QStringView path);

// From the running program's file. Needs the Qt application object.
QString ApplicationTitle();

}  // namespace capmon
