#include "ui/MemoMimeData.h"

namespace capmon {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

}  // namespace

QString RenderText(const memo::MemoSlice& slice) {
  QString text(static_cast<qsizetype>(slice.Utf16Size()), Qt::Uninitialized);
  slice.WriteUtf16(reinterpret_cast<char16_t*>(text.data()));
  return text;
}

QStringList MemoMimeData::formats() const { return {kPlainText}; }

bool MemoMimeData::hasFormat(const QString& mimeType) const { return mimeType == kPlainText; }

QVariant MemoMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != kPlainText) return QMimeData::retrieveData(mimeType, type);
  return RenderText(m_slice);
}

}  // namespace capmon
