#pragma once

// Multi-line edit that takes appended lines in batches: lines that arrive
// between two paints go into the document in one insertion, which is an order
// of magnitude cheaper than one insertion per line.

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include "ui/MemoLog.h"

namespace capmon {

class TMemo : public QPlainTextEdit, public MemoLog {
 public:
  explicit TMemo(QWidget* parent = nullptr);

  void AppendLine(std::string_view line) override;
  qsizetype LineCount() override;
  QString Line(qsizetype index) override;
  QString Text() override;

  // Puts the pending lines into the document now.
  void Flush();
  qsizetype PendingLineCount() const { return m_pendingLines; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QString m_pending;
  qsizetype m_pendingLines = 0;
  bool m_flushQueued = false;
  QPointer<QWidget> m_watchedWindow;
};

}  // namespace capmon
