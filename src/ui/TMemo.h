#pragma once

// The report log: a multi-line edit over the memo store. Only the display
// lines on screen are ever laid out or painted, so a frame costs the same
// with a thousand lines as with ten million.
//
// While the caret waits on the last line the memo follows the log: each new
// line leaves the caret after it, scrolled into view. Once the user puts the
// caret or a selection elsewhere, or scrolls back, new lines leave the caret,
// the selection and the view where the user put them, until the user comes
// back to the last line (Ctrl+End, a click or a caret move there, or
// scrolling down to it).

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/PlainGlyphs.h"
#include "ui/memo/MemoStore.h"

namespace capmon {

class TMemo : public QWidget {
 public:
  explicit TMemo(QWidget* parent = nullptr);

  // Appends `line` (8-bit text) as a line of its own at the end. Bookkeeping
  // only: the line is stored and one repaint requested per batch.
  void AppendLine(std::string_view line);
  // Reading always sees every line appended so far.
  qsizetype LineCount() const;
  QString Line(qsizetype index) const;
  QString Text() const;

  void SetText(const QString& text);
  const memo::MemoStore& Store() const { return m_store; }

  memo::TextPosition CaretPosition() const { return m_caret; }
  bool HasSelection() const { return m_caret != m_anchor; }
  QString SelectedText() const;
  // Whether new lines move the caret, and the view, to the end.
  bool CaretFollowsEnd() const { return m_caretFollows; }
  bool ViewFollowsEnd() const { return m_viewFollows; }
  // The paragraph shown on the top display line.
  std::size_t TopParagraph() const { return Top().paragraph; }

  void Cut();
  void Copy();
  void Paste();
  void DeleteSelection();
  void SelectAll();
  // Asks for a file name, then saves.
  void SaveAs();
  // Writes the whole log to `path` (a temporary file, renamed when complete);
  // says why in a message box when it can not.
  bool SaveTo(const QString& path);
  // The context menu's entries, enabled as they apply now; the caller owns it.
  QMenu* CreateContextMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // One display line: a paragraph's row.
  struct Row {
    std::size_t paragraph = 0;
    std::size_t row = 0;
    friend auto operator<=>(const Row&, const Row&) = default;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // A paragraph's text and where its rows start.
  struct Laid {
    std::size_t paragraph = kNone;
    std::u16string text;
    std::vector<std::size_t> starts;
  };
  enum class Move {
    PreviousChar,
    NextChar,
    PreviousWord,
    NextWord,
    PreviousLine,
    NextLine,
    PreviousPage,
    NextPage,
    LineStart,
    LineEnd,
    DocumentStart,
    DocumentEnd
  };

  QRect TextRect() const;
  int RowHeight() const;
  std::size_t VisibleRows() const;
  int Advance(char16_t c) const;
  void Lay(std::size_t paragraph, Laid& laid) const;
  std::size_t RowCount(std::size_t paragraph) const;
  bool NextRow(Row& row) const;
  bool PreviousRow(Row& row) const;
  // The top row that shows the last row at the bottom.
  Row EndTop() const;
  Row Top() const;
  int XOf(const Laid& laid, std::size_t row, std::size_t column) const;
  std::size_t ColumnAt(const Laid& laid, std::size_t row, int x) const;
  memo::TextPosition PositionAt(QPoint point) const;
  memo::TextPosition Moved(Move move) const;
  memo::TextPosition WordStart(memo::TextPosition p) const;
  memo::TextPosition WordEnd(memo::TextPosition p) const;
  memo::TextPosition PreviousPosition(memo::TextPosition p) const;
  memo::TextPosition NextPosition(memo::TextPosition p) const;
  int CaretX() const;
  // The caret's rectangle in the widget; empty when it is off screen.
  QRect CaretRect() const;
  void DragTo(QPoint point);

  // After the user moved the caret or changed the selection.
  void CaretMoved();
  void EnsureCaretVisible();
  void ScrollRows(long rows);
  void FreezeView();
  void Insert(const QString& text);
  void Erase(memo::TextPosition from, memo::TextPosition to);
  void MoveCaret(memo::TextPosition to, bool select);
  bool HandleStandardKey(QKeyEvent* event);
  void RequestRepaint();
  // The window is about to paint after lines were appended: moves the rows it
  // shows up as far as the view moved and marks only the rows that changed,
  // or, when anything else may have changed, the whole memo.
  void PlaceAppends();
  void PublishSelection();

  memo::MemoStore m_store;
  memo::TextPosition m_caret;
  memo::TextPosition m_anchor;
  bool m_caretFollows = true;
  bool m_viewFollows = true;
  Row m_top;  // when the view does not follow
  int m_goalX = -1;
  int m_wheelRemainder = 0;
  bool m_dragging = false;
  // While a drag holds the pointer above or below the text, the view
  // scrolls a row per tick and the selection follows.
  QBasicTimer m_dragScroll;
  QPoint m_dragPoint;
  // After a double-click the drag extends the selection by whole words from
  // the word clicked; a third click soon after selects the paragraph.
  bool m_byWords = false;
  memo::TextPosition m_wordFrom;
  memo::TextPosition m_wordTo;
  QElapsedTimer m_sinceDoubleClick;
  QPoint m_doubleClickPoint;
  bool m_repaintRequested = false;
  // What the window shows of the text, as of the last paint of all of it or
  // of the rows PlaceAppends marked; valid only while nothing but appends
  // changed it since.
  struct Shown {
    bool valid = false;
    Row top;
    std::size_t lastParagraph = 0;
    std::uint64_t edits = 0;
    QSize size;
  };
  Shown m_shown;
  bool m_appendsPending = false;  // appended since, not placed yet
  bool m_placed = false;          // the coming paint is PlaceAppends' rows
  QWidget* m_watchedWindow = nullptr;
  std::array<int, 256> m_advances{};
  // The paragraph laid last, for walking rows; forgotten whenever the text,
  // the width or the font changes.
  mutable Laid m_scratch;
  PlainGlyphs m_glyphs;  // the rows' text, drawn without shaping it each frame
};

}  // namespace capmon
