#pragma once

// Clipboard contents that stay a slice of the memo until another program
// asks for them: Ctrl+C over ten million lines takes microseconds, and the
// text is rendered only for the paste (and again for each paste, rather than
// holding a gigabyte of characters for as long as the clipboard does).

#include <QMimeData>

#include "ui/memo/MemoSlice.h"

namespace capmon {

class MemoMimeData : public QMimeData {
 public:
  explicit MemoMimeData(memo::MemoSlice slice) : m_slice(std::move(slice)) {}

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  memo::MemoSlice m_slice;
};

// The slice as text, rendered straight into the string's buffer.
QString RenderText(const memo::MemoSlice& slice);

}  // namespace capmon
