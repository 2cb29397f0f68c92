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
  // The X11 clipboard asks for bytes: UTF-8 made straight from the slice
  // skips a UTF-16 copy twice its size (10^7 lines: 1.06 GB).
  if (type.id() == QMetaType::QByteArray) {
    QByteArray bytes(static_cast<qsizetype>(m_slice.Utf8Size()), Qt::Uninitialized);
    m_slice.WriteUtf8(bytes.data());
    return bytes;
  }
  return RenderText(m_slice);
}

}  // namespace capmon
