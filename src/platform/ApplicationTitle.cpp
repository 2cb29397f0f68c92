#include "platform/ApplicationTitle.h"

#include <QCoreApplication>

namespace capmon {

QString TitleFromPath(QStringView path) {
  QStringView name = path.mid(path.lastIndexOf(u'/') + 1);
  if (const auto dot = name.indexOf(u'.'); dot >= 0) name = name.left(dot);
  if (name.isEmpty()) return {};
  // The first letter stays as it is; it may be a surrogate pair.
  const qsizetype first = name.size() > 1 && name.front().isHighSurrogate() ? 2 : 1;
  return name.left(first).toString() + name.mid(first).toString().toLower();
}

QString ApplicationTitle() { return TitleFromPath(QCoreApplication::applicationFilePath()); }

}  // namespace capmon
