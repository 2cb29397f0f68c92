// The memo's editing: keys, clipboard, context menu, saving.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QSaveFile>
#include <algorithm>
#include <limits>

#include "ui/MemoMimeData.h"
#include "ui/TMemo.h"
#include "ui/memo/WordWrap.h"

namespace capmon {

using memo::TextPosition;

namespace {

// Threshold in milliseconds, compared in SaveTo against the time since writing began; a save that
// finishes sooner shows no dialog.
constexpr qint64 kShowProgressAfterMs = 500;

bool IsWordChar(char16_t c) { return c == u'_' || QChar(c).isLetterOrNumber(); }

// The view points into the string's own buffer, so the string must outlive it and stay unmodified.
// Insert meets this by keeping its local copy until Replace has returned.
std::u16string_view Utf16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

// ---- positions ----

TextPosition TMemo::PreviousPosition(TextPosition p) const {
  // Crossing a paragraph break counts as one step: {2, 0} goes to the end of paragraph 1. At {0,
  // 0} the position comes back unchanged, so Backspace there gives Erase an empty range, which it
  // ignores.
  if (p.column > 0) return {p.paragraph, p.column - 1};
  if (p.paragraph == 0) return p;
  return {p.paragraph - 1, m_store.ParagraphLength(p.paragraph - 1)};
}

TextPosition TMemo::NextPosition(TextPosition p) const {
  // A paragraph of length n has the columns 0 to n, so the caret can stand after the last
  // character before the next step enters the following paragraph. At the document's end p is
  // returned as it came.
  if (p.column < m_store.ParagraphLength(p.paragraph)) return {p.paragraph, p.column + 1};
  if (p.paragraph + 1 >= m_store.ParagraphCount()) return p;
  return {p.paragraph + 1, 0};
}

// Double-click: the run of word characters, or of spaces, or the one other
// character at `p`.
TextPosition TMemo::WordStart(TextPosition p) const {
  const std::u16string text = m_store.Paragraph(p.paragraph);
  // At the paragraph's end there is no character to classify, so p is returned; WordEnd does the
  // same, and the two together give an empty range.
  if (p.column >= text.size()) return p;
  const char16_t c = text[p.column];
  std::size_t i = p.column;
  if (IsWordChar(c)) {
    while (i > 0 && IsWordChar(text[i - 1])) --i;
  } else if (c == u' ') {
    while (i > 0 && text[i - 1] == u' ') --i;
  }
  return {p.paragraph, i};
}

TextPosition TMemo::WordEnd(TextPosition p) const {
  const std::u16string text = m_store.Paragraph(p.paragraph);
  if (p.column >= text.size()) return p;
  const char16_t c = text[p.column];
  // Starts one past `p`, so a character that is neither a word character nor a space still gives a
  // run of one: for the comma in "a,b" WordStart returns 1 and this returns 2.
  std::size_t i = p.column + 1;
  if (IsWordChar(c)) {
    while (i < text.size() && IsWordChar(text[i])) ++i;
  } else if (c == u' ') {
    while (i < text.size() && text[i] == u' ') ++i;
  }
  return {p.paragraph, i};
}

// Computes a target and leaves the caret where it is. HandleStandardKey passes the result to
// MoveCaret, or uses it as one end of a range to erase.
TextPosition TMemo::Moved(Move move) const {
  TextPosition p = m_caret;
  switch (move) {
    case Move::PreviousChar:
      return PreviousPosition(p);
    case Move::NextChar:
      return NextPosition(p);
    // Stepping back first lets a caret already at a word's start reach the previous word. In "foo
    // bar" from column 5, the step gives 4, the first loop skips the spaces down to 3, and the
    // second runs over "foo" to 0.
    case Move::PreviousWord: {
      // To the start of this or the previous word.
      p = PreviousPosition(p);
      const std::u16string text = m_store.Paragraph(p.paragraph);
      // The index may equal the text's length after stepping into the previous paragraph. Reading
      // text[i] there is defined for std::u16string and yields a null character, which is not a
      // word character.
      std::size_t i = std::min(p.column, text.size());
      while (i > 0 && !IsWordChar(text[i - 1]) && !IsWordChar(text[i])) --i;
      while (i > 0 && IsWordChar(text[i - 1])) --i;
      return {p.paragraph, i};
    }
    case Move::NextWord: {
      // To the start of the next word.
      const std::u16string text = m_store.Paragraph(p.paragraph);
      // At the paragraph's end the move only crosses the break, to column 0 of the next paragraph,
      // even if that one begins with spaces.
      if (p.column >= text.size()) return NextPosition(p);
      std::size_t i = p.column;
      while (i < text.size() && IsWordChar(text[i])) ++i;
      // When the caret is not on a word character, the loop above has not moved; this step
      // guarantees progress. In "foo, bar", column 3 goes to 4 here and then past the space to 5.
      if (i == p.column) ++i;
      while (i < text.size() && text[i] == u' ') ++i;
      return {p.paragraph, i};
    }
    case Move::DocumentStart:
      return {};
    case Move::DocumentEnd:
      return m_store.End();
    default:
      break;
  }
  // Moves by display rows.
  Laid laid;
  Lay(p.paragraph, laid);
  // A paragraph may wrap into several display rows, and laid.starts holds the column at which each
  // one begins. The row containing the caret is the origin for the moves below.
  Row row{p.paragraph, memo::DisplayLineOf(laid.starts, p.column)};
  if (move == Move::LineStart) return {p.paragraph, laid.starts[row.row]};
  if (move == Move::LineEnd) {
    if (row.row + 1 == laid.starts.size()) return {p.paragraph, laid.text.size()};
    // The next row's start column belongs to that row, so the end of a wrapped row is one column
    // before it. With starts of 0 and 80, End on the first row goes to column 79; only the last
    // row can return the full text length.
    return {p.paragraph, laid.starts[row.row + 1] - 1};
  }
  // Uses the remembered x if there is one (-1 means none), so a run of vertical moves aims at the
  // same x even after passing through shorter rows.
  const int x = m_goalX >= 0 ? m_goalX : XOf(laid, row.row, p.column);
  const long rows = move == Move::PreviousLine   ? -1
                    : move == Move::NextLine     ? 1
                    : move == Move::PreviousPage ? -static_cast<long>(VisibleRows())
                                                 : static_cast<long>(VisibleRows());
  // Of this loop and the next, only the one matching the sign of `rows` runs. Each stops early
  // when there is no further row, so a page move near either end of the text lands on the
  // outermost row.
  for (long i = rows; i > 0 && NextRow(row); --i) {
  }
  for (long i = rows; i < 0 && PreviousRow(row); ++i) {
  }
  // The layout still describes the starting paragraph; ColumnAt needs that of the paragraph the
  // move ended in.
  if (laid.paragraph != row.paragraph) Lay(row.paragraph, laid);
  return {row.paragraph, ColumnAt(laid, row.row, x)};
}

void TMemo::MoveCaret(TextPosition to, bool select) {
  // Clamps before the anchor is copied, so that an unselected move leaves both ends at the same
  // valid position. With `select` the anchor stays behind and the selection spans from it to the
  // caret.
  m_caret = m_store.Clamp(to);
  if (!select) m_anchor = m_caret;
  CaretMoved();
}

// ---- keys ----

bool TMemo::HandleStandardKey(QKeyEvent* event) {
  // Ties a platform key binding to a move and to whether the selection is extended. The table is
  // searched in order and the first match handles the key.
  struct Binding {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
  };
  static const Binding kBindings[] = {
      {QKeySequence::MoveToPreviousChar, Move::PreviousChar, false},
      {QKeySequence::MoveToNextChar, Move::NextChar, false},
      {QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
      {QKeySequence::MoveToNextWord, Move::NextWord, false},
      {QKeySequence::MoveToPreviousLine, Move::PreviousLine, false},
      {QKeySequence::MoveToNextLine, Move::NextLine, false},
      {QKeySequence::MoveToPreviousPage, Move::PreviousPage, false},
      {QKeySequence::MoveToNextPage, Move::NextPage, false},
      {QKeySequence::MoveToStartOfLine, Move::LineStart, false},
      {QKeySequence::MoveToEndOfLine, Move::LineEnd, false},
      {QKeySequence::MoveToStartOfDocument, Move::DocumentStart, false},
      {QKeySequence::MoveToEndOfDocument, Move::DocumentEnd, false},
      {QKeySequence::SelectPreviousChar, Move::PreviousChar, true},
      {QKeySequence::SelectNextChar, Move::NextChar, true},
      {QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
      {QKeySequence::SelectNextWord, Move::NextWord, true},
      {QKeySequence::SelectPreviousLine, Move::PreviousLine, true},
      {QKeySequence::SelectNextLine, Move::NextLine, true},
      {QKeySequence::SelectPreviousPage, Move::PreviousPage, true},
      {QKeySequence::SelectNextPage, Move::NextPage, true},
      {QKeySequence::SelectStartOfLine, Move::LineStart, true},
      {QKeySequence::SelectEndOfLine, Move::LineEnd, true},
      {QKeySequence::SelectStartOfDocument, Move::DocumentStart, true},
      {QKeySequence::SelectEndOfDocument, Move::DocumentEnd, true},
  };
  for (const Binding& b : kBindings) {
    if (!event->matches(b.key)) continue;
    const bool vertical = b.move == Move::PreviousLine || b.move == Move::NextLine ||
                          b.move == Move::PreviousPage || b.move == Move::NextPage;
    TextPosition to;
    // An arrow without Shift puts the caret at the selection's edge.
    if (!b.select && HasSelection() && b.move == Move::PreviousChar) {
      to = std::min(m_caret, m_anchor);
    } else if (!b.select && HasSelection() && b.move == Move::NextChar) {
      to = std::max(m_caret, m_anchor);
    } else {
      // Must be set before Moved, which reads it. An x kept from an earlier vertical move is not
      // overwritten.
      if (vertical && m_goalX < 0) m_goalX = CaretX();
      to = Moved(b.move);
    }
    if (b.move == Move::PreviousPage || b.move == Move::NextPage) {
      // The page moves with the caret.
      FreezeView();
      // The same row count that Moved uses for a page, so the view and the caret travel by equal
      // amounts where the text is long enough.
      const long rows = static_cast<long>(VisibleRows());
      ScrollRows(b.move == Move::NextPage ? rows : -rows);
    }
    // The goal is saved across MoveCaret and put back afterwards, so it survives whatever the
    // caret update does to it. Horizontal moves drop it instead, and the next vertical move
    // measures afresh.
    const int goal = m_goalX;
    MoveCaret(to, b.select);
    m_goalX = vertical ? goal : -1;
    return true;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    Copy();
  } else if (event->matches(QKeySequence::Cut)) {
    Cut();
  } else if (event->matches(QKeySequence::Paste)) {
    Paste();
  } else if (event->matches(QKeySequence::Delete)) {
    if (HasSelection()) {
      DeleteSelection();
    } else {
      // At the document's end NextPosition returns the caret itself and Erase does nothing. At a
      // paragraph's end the range covers the break, so the two paragraphs join.
      Erase(m_caret, NextPosition(m_caret));
    }
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    HasSelection() ? DeleteSelection() : Erase(m_caret, Moved(Move::NextWord));
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    // The range is given in document order, from the earlier position to the caret; at the
    // document's start both are equal and nothing is erased.
    HasSelection() ? DeleteSelection() : Erase(Moved(Move::PreviousWord), m_caret);
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    Insert(QStringLiteral("\n"));
  } else {
    return false;
  }
  m_goalX = -1;
  return true;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  // Platform bindings go first, so a Backspace combination bound to deleting a word is handled
  // there and never reaches the plain Backspace case.
  if (HandleStandardKey(event)) return event->accept();
  if (event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)) {
    if (HasSelection()) {
      DeleteSelection();
    } else {
      Erase(PreviousPosition(m_caret), m_caret);
    }
    m_goalX = -1;
    return event->accept();
  }
  const QString text = event->text();
  // Every character must be printable or a tab. Control characters such as Escape therefore fall
  // through to QWidget, as does a key without text.
  const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
    return c.isPrint() || c == QChar(u'\t');
  });
  if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    Insert(text);
    m_goalX = -1;
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text enters the memo; the composition in progress is not stored. Insert
  // replaces the selection, as for typed keys.
  if (!event->commitString().isEmpty()) Insert(event->commitString());
  event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return CaretRect();
    case Qt::ImFont:
      return font();
    default:
      return QWidget::inputMethodQuery(query);
  }
}

// ---- edits ----

void TMemo::Insert(const QString& typed) {
  QString text = typed;
  // Pairs are replaced before lone carriage returns; in the other order "a\r\nb" would become
  // "a\n\nb", with an extra empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  // Replacing anchor to caret covers both cases: a selection is overwritten, and without one the
  // range is empty and the text is simply inserted. Both ends then take the position Replace
  // returns, so no selection remains.
  m_caret = m_anchor = m_store.Replace(m_anchor, m_caret, Utf16(text));
  m_scratch.paragraph = kNone;
  CaretMoved();
}

void TMemo::Erase(TextPosition from, TextPosition to) {
  // An empty range leaves the text and the layout state alone; callers such as Cut rely on this
  // when nothing is selected.
  if (from == to) return;
  m_caret = m_anchor = m_store.Replace(from, to, u"");
  m_scratch.paragraph = kNone;
  CaretMoved();
}

void TMemo::DeleteSelection() { Erase(m_anchor, m_caret); }

void TMemo::SelectAll() {
  m_anchor = {};
  m_caret = m_store.End();
  CaretMoved();
  PublishSelection();
}

void TMemo::Copy() {
  if (!HasSelection()) return;
  // The clipboard takes ownership of the data object. It is given a slice of the store rather than
  // one assembled string.
  QGuiApplication::clipboard()->setMimeData(new MemoMimeData(m_store.Slice(m_anchor, m_caret)));
}

void TMemo::Cut() {
  Copy();
  DeleteSelection();
}

void TMemo::Paste() {
  const QString text = QGuiApplication::clipboard()->text();
  // Empty or non-text clipboard content must not reach Insert, which would delete the selection
  // and put nothing in its place.
  if (!text.isEmpty()) Insert(text);
}

// ---- context menu ----

QMenu* TMemo::CreateContextMenu() {
  // The memo is the menu's parent, so the menu lasts until it is deleted or the memo is destroyed.
  auto* menu = new QMenu(this);
  menu->setObjectName("MemoContextMenu");
  auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                 void (TMemo::*slot)()) {
    QString label = text;
    // Text after a tab is shown by QMenu in its shortcut column. It is only a label: the keys
    // themselves are handled in HandleStandardKey.
    if (key != QKeySequence::UnknownKey)
      label += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction* action = menu->addAction(label, this, slot);
    action->setEnabled(enabled);
    return action;
  };
  const bool selection = HasSelection();
  add(tr("Cu&t"), QKeySequence::Cut, selection, &TMemo::Cut);
  add(tr("&Copy"), QKeySequence::Copy, selection, &TMemo::Copy);
  // Asks whether there is text, without fetching it: the clipboard may hold
  // ten million lines.
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  add(tr("&Paste"), QKeySequence::Paste, clip != nullptr && clip->hasText(), &TMemo::Paste);
  add(tr("Delete"), QKeySequence::UnknownKey, selection, &TMemo::DeleteSelection);
  menu->addSeparator();
  // The end lies at paragraph 0, column 0 only when there is no text, not even a line break.
  const bool empty = m_store.End() == TextPosition{};
  add(tr("Select All"), QKeySequence::SelectAll, !empty, &TMemo::SelectAll);
  menu->addSeparator();
  add(tr("Save As..."), QKeySequence::UnknownKey, true, &TMemo::SaveAs);
  return menu;
}

// ---- saving ----

void TMemo::SaveAs() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save As"), QString(),
                                                    tr("Text files (*.txt);;All files (*)"));
  // An empty path means the file dialog was cancelled.
  if (!path.isEmpty()) SaveTo(path);
}

bool TMemo::SaveTo(const QString& path) {
  // What the memo holds now; lines that arrive while it is written are not
  // part of this file.
  const memo::MemoSlice log = m_store.Slice({}, m_store.End());
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed or cancelled
  // save leaves an existing file at this path as it was.
  QSaveFile file(path);
  QString error;
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
  } else {
    // At least 1, so that the progress calculation cannot divide by zero when the memo is empty.
    const double total = static_cast<double>(std::max<std::size_t>(1, log.Utf8Size()));
    QProgressDialog progress(tr("Saving the log..."), tr("Cancel"), 0, 1000, this);
    // While the dialog is visible, events are processed in the middle of the save; window modality
    // keeps user input away from the memo's window during that time.
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Shown by us, once the save has taken half a second: the dialog's own
    // timing needs an event loop that a save running on this thread does not
    // give it until it is shown.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    QElapsedTimer clock;
    clock.start();
    double written = 0;
    bool cancelled = false;
    const bool complete = log.WriteUtf8([&](std::string_view block) {
      const auto size = static_cast<qint64>(block.size());
      // A short write ends the save as a failure, not a cancel, so the message box below appears
      // with the file's error text.
      if (file.write(block.data(), size) != size) return false;
      written += static_cast<double>(block.size());
      if (!progress.isVisible() && clock.elapsed() >= kShowProgressAfterMs) progress.show();
      if (progress.isVisible()) {
        // Progress runs in thousandths: 5,000,000 of 20,000,000 bytes gives 250. Doubles keep the
        // product from overflowing an int.
        progress.setValue(static_cast<int>(1000.0 * written / total));
        // Reports keep arriving, the window keeps painting, Cancel works.
        QCoreApplication::processEvents();
        // Read after the events have been processed, since that is when a click on Cancel takes
        // effect.
        cancelled = progress.wasCanceled();
      }
      return !cancelled;
    });
    // Cancelling is the user's choice, so it returns false without an error message.
    if (cancelled) {
      file.cancelWriting();
      return false;
    }
    // The short circuit matters: commit is reached only when every block was written, so a partial
    // log never replaces the file.
    if (!complete || !file.commit()) error = file.errorString();
  }
  if (error.isEmpty()) return true;
  QMessageBox::critical(
      this, tr("Save As"),
      tr("The log could not be saved as %1.\n\n%2").arg(QDir::toNativeSeparators(path), error));
  return false;
}

}  // namespace capmon
