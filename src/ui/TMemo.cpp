#include "ui/TMemo.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/AnsiText.h"

namespace capmon {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TMemo::AppendLine(std::string_view line) {
  m_pending += FromAnsi(line);
  m_pending += QChar(u'\n');
  ++m_pendingLines;
  if (!m_flushQueued) {
    // Normally the window's next paint flushes first; this covers a memo that
    // is hidden or closed and so never paints.
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &TMemo::Flush, Qt::QueuedConnection);
  }
}

void TMemo::Flush() {
  m_flushQueued = false;
  if (m_pendingLines == 0) return;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // The user may have typed after the last line break: the new line still
  // starts a line of its own.
  if (!cursor.block().text().isEmpty()) m_pending.prepend(QChar(u'\n'));
  // The log is no edit of the user's: undo must never take lines away, and
  // an undo stack holding every batch would grow for as long as reports
  // come. As in a native edit control, adding lines forgets what there was
  // to undo (turning undo off clears its stack).
  QTextDocument* doc = document();
  doc->setUndoRedoEnabled(false);
  cursor.insertText(m_pending);
  doc->setUndoRedoEnabled(true);
  m_pending.clear();
  m_pendingLines = 0;
  setTextCursor(cursor);
  ensureCursorVisible();
}

qsizetype TMemo::LineCount() {
  Flush();
  const QTextDocument* doc = document();
  // A text that ends with a line break (or is empty) has no line after it.
  return doc->blockCount() - (doc->lastBlock().text().isEmpty() ? 1 : 0);
}

QString TMemo::Line(qsizetype index) {
  Flush();
  return document()->findBlockByNumber(static_cast<int>(index)).text();
}

QString TMemo::Text() {
  Flush();
  return toPlainText();
}

namespace {

// Input that edits the text: the pending lines must be in the document first,
// or the user's text would land before lines that arrived earlier.
bool EditsText(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TMemo::viewportEvent(QEvent* event) {
  if (EditsText(event->type())) Flush();
  return QPlainTextEdit::viewportEvent(event);
}

bool TMemo::event(QEvent* event) {
  if (EditsText(event->type())) Flush();
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
    QWidget* top = window();
    if (top != m_watchedWindow) {
      if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
      m_watchedWindow = top;
      m_watchedWindow->installEventFilter(this);
    }
  }
  return QPlainTextEdit::event(event);
}

bool TMemo::eventFilter(QObject* watched, QEvent* event) {
  // The window's paint pass starts with UpdateRequest: flushing here puts the
  // batch on screen in the same pass.
  if (watched == m_watchedWindow && event->type() == QEvent::UpdateRequest) Flush();
  return QPlainTextEdit::eventFilter(watched, event);
}

}  // namespace capmon
