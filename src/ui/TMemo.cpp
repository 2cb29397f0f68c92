#include "ui/TMemo.h"

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

#include "ui/MemoMimeData.h"
#include "ui/memo/WordWrap.h"

namespace capmon {

using memo::TextPosition;

namespace {

constexpr int kFrame = 2;    // the sunken edge
constexpr int kPadding = 2;  // between the edge and the text

QString View(const std::u16string& text, std::size_t from, std::size_t to) {
  return QString::fromRawData(reinterpret_cast<const QChar*>(text.data() + from),
                              static_cast<qsizetype>(to - from));
}

std::size_t RowEnd(const std::vector<std::size_t>& starts, std::size_t row, std::size_t length) {
  return row + 1 < starts.size() ? starts[row + 1] : length;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_InputMethodEnabled);
  // Also what lets QWidget::scroll move the painted rows in the backing
  // store instead of repainting them (PlaceAppends).
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  setBackgroundRole(QPalette::Base);
  changeEvent(nullptr);
}

void TMemo::AppendLine(std::string_view line) {
  m_store.AppendLine(line);
  m_scratch.paragraph = kNone;  // the last paragraph's text has changed
  if (m_caretFollows) m_caret = m_anchor = m_store.End();
  RequestRepaint();
}

void TMemo::RequestRepaint() {
  if (m_repaintRequested) return;
  m_repaintRequested = true;
  if (!m_shown.valid || !m_viewFollows || !m_caretFollows || !isVisible()) {
    update();
    return;
  }
  // Nothing is marked yet: how far the rows move is known only when the
  // window paints, after the whole batch (PlaceAppends).
  m_appendsPending = true;
  QCoreApplication::postEvent(window(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void TMemo::showEvent(QShowEvent* event) {
  QWidget* top = window();
  if (top != m_watchedWindow) {
    if (m_watchedWindow != nullptr) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);  // also when the memo is a window itself
  }
  QWidget::showEvent(event);
}

bool TMemo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedWindow && event->type() == QEvent::UpdateRequest && m_appendsPending)
    PlaceAppends();
  return QWidget::eventFilter(watched, event);
}

// Buys a tenth of the program's CPU at 100 reports/s, where a frame brings a
// line or two: capmon --simulate=100 --bench=8 on Xvfb, the two binaries
// alternating, 10 runs each: 0.57-0.72 s (median 0.64) -> 0.49-0.64 s
// (median 0.58). From about 1,000/s on, more than a screenful of rows is new
// in every frame and it all is painted, as before (0.67-0.88 s and
// 0.84-1.02 s either way).
void TMemo::PlaceAppends() {
  m_appendsPending = false;
  if (!isVisible()) return;
  // At a fractional scale rows do not start on whole device pixels, and
  // moved pixels would not be those painted there.
  const bool wholePixels = std::floor(devicePixelRatioF()) == devicePixelRatioF();
  const bool onlyAppended = m_shown.valid && wholePixels && m_viewFollows && m_caretFollows &&
                            !HasSelection() && m_shown.size == size() &&
                            m_shown.edits == m_store.EditCount();
  const std::size_t visible = VisibleRows();
  const Row top = Top();
  // The rows before the paragraph that was last are as they were, only
  // higher up by the rows the view moved; from that paragraph on they are new.
  const Row changed{m_shown.lastParagraph, 0};
  std::size_t moved = 0;
  Row row = m_shown.top;
  for (; onlyAppended && row < top && moved < visible && NextRow(row); ++moved) {
  }
  if (!onlyAppended || row != top || moved >= visible || changed < top) {
    update();
    return;
  }
  std::size_t first = 0;  // where the changed rows start on screen
  for (row = top; row < changed && first < visible && NextRow(row); ++first) {
  }
  const QRect area = TextRect();
  const int height = RowHeight();
  if (moved > 0) scroll(0, -static_cast<int>(moved) * height, area);
  const int y = area.top() + static_cast<int>(first) * height;
  if (y <= area.bottom()) update(QRect(area.left(), y, area.width(), area.bottom() + 1 - y));
  m_placed = true;
}

qsizetype TMemo::LineCount() const { return static_cast<qsizetype>(m_store.LineCount()); }

QString TMemo::Line(qsizetype index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_store.ParagraphCount()) return {};
  m_store.ReadParagraph(static_cast<std::size_t>(index), m_scratch.text);
  m_scratch.paragraph = kNone;
  return QString::fromUtf16(m_scratch.text.data(), static_cast<qsizetype>(m_scratch.text.size()));
}

QString TMemo::Text() const { return RenderText(m_store.Slice({}, m_store.End())); }

QString TMemo::SelectedText() const { return RenderText(m_store.Slice(m_anchor, m_caret)); }

void TMemo::SetText(const QString& text) {
  m_store.SetText(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                      static_cast<std::size_t>(text.size())));
  m_scratch.paragraph = kNone;
  m_caret = m_anchor = m_store.End();
  m_caretFollows = m_viewFollows = true;
  m_top = {};
  update();
}

// ---- layout: only ever of the paragraphs at hand ----

QRect TMemo::TextRect() const {
  const int inset = kFrame + kPadding;
  return rect().adjusted(inset, kFrame + 1, -inset, -kFrame - 1);
}

int TMemo::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

std::size_t TMemo::VisibleRows() const {
  return static_cast<std::size_t>(std::max(1, TextRect().height() / RowHeight()));
}

// In 1/64 pixel: rounding every character to whole pixels would let a row
// that is a pixel or two too wide pass as fitting.
int TMemo::Advance(char16_t c) const {
  if (c < m_advances.size()) return m_advances[c];
  return qRound(QFontMetricsF(font()).horizontalAdvance(QChar(c)) * 64);
}

void TMemo::Lay(std::size_t paragraph, Laid& laid) const {
  m_store.ReadParagraph(paragraph, laid.text);
  laid.paragraph = paragraph;
  memo::WrapParagraph(
      laid.text, TextRect().width() * 64, [this](char16_t c) { return Advance(c); }, laid.starts);
}

std::size_t TMemo::RowCount(std::size_t paragraph) const {
  if (m_scratch.paragraph != paragraph) Lay(paragraph, m_scratch);
  return m_scratch.starts.size();
}

bool TMemo::NextRow(Row& row) const {
  if (row.row + 1 < RowCount(row.paragraph)) {
    ++row.row;
  } else if (row.paragraph + 1 < m_store.ParagraphCount()) {
    row = {row.paragraph + 1, 0};
  } else {
    return false;
  }
  return true;
}

bool TMemo::PreviousRow(Row& row) const {
  if (row.row > 0) {
    --row.row;
  } else if (row.paragraph > 0) {
    row = {row.paragraph - 1, RowCount(row.paragraph - 1) - 1};
  } else {
    return false;
  }
  return true;
}

TMemo::Row TMemo::EndTop() const {
  const std::size_t last = m_store.ParagraphCount() - 1;
  Row top{last, RowCount(last) - 1};
  for (std::size_t i = 1; i < VisibleRows() && PreviousRow(top); ++i) {
  }
  return top;
}

TMemo::Row TMemo::Top() const {
  if (m_viewFollows) return EndTop();
  Row top = m_top;
  // The text may have been edited or rewrapped since.
  if (top.paragraph >= m_store.ParagraphCount()) return EndTop();
  top.row = std::min(top.row, RowCount(top.paragraph) - 1);
  return top;
}

int TMemo::XOf(const Laid& laid, std::size_t row, std::size_t column) const {
  const std::size_t start = laid.starts[row];
  return fontMetrics().horizontalAdvance(View(laid.text, start, std::max(start, column)));
}

std::size_t TMemo::ColumnAt(const Laid& laid, std::size_t row, int x) const {
  const std::size_t start = laid.starts[row];
  std::size_t end = RowEnd(laid.starts, row, laid.text.size());
  // On a wrapped row the last place is before its last character: after it
  // is the start of the next row.
  if (row + 1 < laid.starts.size() && end > start) --end;
  const QFontMetrics metrics = fontMetrics();
  int left = 0;
  for (std::size_t c = start; c < end; ++c) {
    const int right = metrics.horizontalAdvance(View(laid.text, start, c + 1));
    if (x < (left + right) / 2) return c;
    left = right;
  }
  return end;
}

TextPosition TMemo::PositionAt(QPoint point) const {
  const QRect area = TextRect();
  Row row = Top();
  if (point.y() < area.top()) {
    PreviousRow(row);
  } else {
    for (int y = area.top() + RowHeight(); y <= point.y() && NextRow(row); y += RowHeight()) {
    }
  }
  Laid laid;
  Lay(row.paragraph, laid);
  return {row.paragraph, ColumnAt(laid, row.row, point.x() - area.left())};
}

QRect TMemo::CaretRect() const {
  const QRect area = TextRect();
  Row row = Top();
  const Row caret{m_caret.paragraph, [&] {
                    Laid laid;
                    Lay(m_caret.paragraph, laid);
                    return memo::DisplayLineOf(laid.starts, m_caret.column);
                  }()};
  if (caret < row || caret.paragraph > row.paragraph + VisibleRows()) return {};
  for (int y = area.top(); y < area.bottom(); y += RowHeight()) {
    if (row == caret) return {area.left() + CaretX(), y, 1, RowHeight()};
    if (!NextRow(row)) break;
  }
  return {};
}

int TMemo::CaretX() const {
  Laid laid;
  Lay(m_caret.paragraph, laid);
  return XOf(laid, memo::DisplayLineOf(laid.starts, m_caret.column), m_caret.column);
}

// ---- painting ----

void TMemo::paintEvent(QPaintEvent* event) {
  m_repaintRequested = false;
  const QRegion& region = event->region();
  const QRect area = TextRect();
  QPainter painter(this);
  // grab() and render() paint elsewhere: what the window shows stays.
  QBackingStore* store = window()->backingStore();
  const bool toWindow =
      store != nullptr && painter.paintEngine()->paintDevice() == store->paintDevice();
  const QPalette& colours = palette();
  // Qt clips the painter to the region: outside it nothing is filled.
  painter.fillRect(rect(), colours.brush(isEnabled() ? QPalette::Base : QPalette::Window));
  if (!area.contains(region.boundingRect())) {
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = kFrame;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    frame.frameShape = QFrame::StyledPanel;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
  }

  const QFontMetrics metrics = fontMetrics();
  const int height = RowHeight();
  const TextPosition from = std::min(m_anchor, m_caret);
  const TextPosition to = std::max(m_anchor, m_caret);
  const bool focused = hasFocus();
  const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;

  m_glyphs.Prepare(font());
  Laid laid;
  const Row top = Top();
  Row row = top;
  for (int y = area.top(); y < area.bottom(); y += height) {
    // Each row clipped to its own band: its pixels then depend on nothing
    // but its own text, which lets PlaceAppends keep rows and move them.
    const QRect band = QRect(area.left(), y, area.width(), height) & area;
    if (region.intersects(band)) {
      painter.setClipRect(band);
      if (laid.paragraph != row.paragraph) Lay(row.paragraph, laid);
      const std::size_t start = laid.starts[row.row];
      const std::size_t end = RowEnd(laid.starts, row.row, laid.text.size());
      // The selected part of this row, with the line break as a space's width.
      const TextPosition rowStart{row.paragraph, start};
      const TextPosition rowEnd{row.paragraph, end};
      std::size_t selectedFrom = end;
      std::size_t selectedTo = end;
      if (from < to && from <= rowEnd && to > rowStart) {
        selectedFrom = from > rowStart ? from.column : start;
        selectedTo = to < rowEnd ? to.column : end;
        const int left = XOf(laid, row.row, selectedFrom);
        int right = XOf(laid, row.row, selectedTo);
        const bool lastRow = row.row + 1 == laid.starts.size();
        if (lastRow && to.paragraph > row.paragraph)
          right += metrics.horizontalAdvance(QChar(u' '));
        painter.fillRect(QRect(area.left() + left, y, right - left, height),
                         colours.brush(group, QPalette::Highlight));
      }
      // Each part once, in its own colour: drawing the row and then its
      // selected part again, clipped, made a selected frame 2.4 times as dear.
      auto draw = [&](std::size_t a, std::size_t b, QPalette::ColorRole role) {
        if (b <= a) return;
        painter.setPen(colours.color(group, role));
        const int x = area.left() + (a == start ? 0 : XOf(laid, row.row, a));
        const QString part = View(laid.text, a, b);
        if (!m_glyphs.Draw(painter, QPointF(x, y + metrics.ascent()), part))
          painter.drawText(x, y + metrics.ascent(), part);
      };
      draw(start, selectedFrom, QPalette::Text);
      draw(selectedFrom, selectedTo, QPalette::HighlightedText);
      draw(selectedTo, end, QPalette::Text);
      const bool caretHere = m_caret.paragraph == row.paragraph &&
                             memo::DisplayLineOf(laid.starts, m_caret.column) == row.row;
      if (focused && caretHere) {
        const int x = area.left() + XOf(laid, row.row, m_caret.column);
        painter.fillRect(QRect(x, y, 1, height), colours.color(group, QPalette::Text));
      }
    }
    if (!NextRow(row)) break;
  }

  if (!toWindow) return;
  if (m_placed || (QRegion(area) - region).isEmpty()) {
    m_shown = {true, top, m_store.ParagraphCount() - 1, m_store.EditCount(), size()};
    m_appendsPending = false;
  } else if (m_appendsPending) {
    // Part of the rows now shows lines the rest does not: not to be moved.
    m_shown.valid = false;
  }
  m_placed = false;
}

// ---- following the end ----

void TMemo::FreezeView() {
  if (!m_viewFollows) return;
  m_top = EndTop();
  m_viewFollows = false;
}

void TMemo::CaretMoved() {
  m_goalX = -1;  // a vertical move sets it again after this
  m_caretFollows = !HasSelection() && m_caret.paragraph + 1 == m_store.ParagraphCount();
  if (m_caretFollows) {
    m_viewFollows = true;
  } else {
    FreezeView();
    EnsureCaretVisible();
  }
  update();
}

void TMemo::EnsureCaretVisible() {
  Laid laid;
  Lay(m_caret.paragraph, laid);
  const Row caret{m_caret.paragraph, memo::DisplayLineOf(laid.starts, m_caret.column)};
  const Row top = Top();
  const std::size_t visible = VisibleRows();
  Row bottom = top;
  bool below = caret.paragraph > top.paragraph + visible;
  if (!below) {
    for (std::size_t i = 1; i < visible && NextRow(bottom); ++i) {
    }
    below = caret > bottom;
  }
  if (caret < top) {
    m_top = caret;
  } else if (below) {
    Row newTop = caret;
    for (std::size_t i = 1; i < visible && PreviousRow(newTop); ++i) {
    }
    m_top = newTop;
  } else {
    m_top = top;
  }
  if (!m_viewFollows) return;
  // A view that followed keeps following while the caret stays on screen.
  m_viewFollows = m_top >= EndTop();
}

void TMemo::ScrollRows(long rows) {
  FreezeView();
  const Row end = EndTop();
  Row top = Top();
  for (; rows > 0 && top < end && NextRow(top); --rows) {
  }
  for (; rows < 0 && PreviousRow(top); ++rows) {
  }
  m_top = top;
  // Scrolling down to the end follows new lines again.
  m_viewFollows = top >= end;
  update();
}

// ---- mouse ----

void TMemo::mousePressEvent(QMouseEvent* event) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
    // X11's middle-button paste of the current selection, at the pointer.
    const QString text = clipboard->text(QClipboard::Selection);
    MoveCaret(PositionAt(event->position().toPoint()), false);
    if (!text.isEmpty()) Insert(text);
    return;
  }
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_dragging = true;
  m_byWords = false;
  const QPoint point = event->position().toPoint();
  const bool third =
      m_sinceDoubleClick.isValid() &&
      m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
      (point - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance();
  m_sinceDoubleClick.invalidate();
  if (third) {
    const std::size_t paragraph = PositionAt(point).paragraph;
    m_anchor = {paragraph, 0};
    m_caret = NextPosition({paragraph, m_store.ParagraphLength(paragraph)});
    m_dragging = false;
    CaretMoved();
    PublishSelection();
    return;
  }
  MoveCaret(PositionAt(point), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return;
  m_dragPoint = event->position().toPoint();
  const QRect area = TextRect();
  const bool outside = m_dragPoint.y() < area.top() || m_dragPoint.y() > area.bottom();
  if (outside && !m_dragScroll.isActive()) m_dragScroll.start(50, this);
  if (!outside) m_dragScroll.stop();
  DragTo(m_dragPoint);
}

void TMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_dragScroll.timerId()) return QWidget::timerEvent(event);
  ScrollRows(m_dragPoint.y() < TextRect().top() ? -1 : 1);
  DragTo(m_dragPoint);
}

void TMemo::DragTo(QPoint point) {
  const TextPosition to = PositionAt(point);
  if (m_byWords) {
    const bool before = to < m_wordFrom;
    m_anchor = before ? m_wordTo : m_wordFrom;
    m_caret = before ? WordStart(to) : std::max(m_wordTo, WordEnd(to));
    m_caretFollows = false;
    FreezeView();
    update();
    return;
  }
  if (to == m_caret) return;
  m_caret = to;
  m_caretFollows = false;
  FreezeView();
  update();
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_dragging) return QWidget::mouseReleaseEvent(event);
  m_dragging = false;
  m_byWords = false;
  m_dragScroll.stop();
  CaretMoved();
  PublishSelection();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  const TextPosition at = PositionAt(event->position().toPoint());
  m_anchor = m_wordFrom = WordStart(at);
  m_caret = m_wordTo = WordEnd(at);
  m_dragging = m_byWords = true;
  m_sinceDoubleClick.start();
  m_doubleClickPoint = event->position().toPoint();
  m_goalX = -1;
  CaretMoved();
  PublishSelection();
}

void TMemo::wheelEvent(QWheelEvent* event) {
  // Remainders add up, so a fine-grained wheel scrolls as far as a notched one.
  m_wheelRemainder += event->angleDelta().y();
  const int rows = m_wheelRemainder * QApplication::wheelScrollLines() / 120;
  if (rows == 0) return;
  m_wheelRemainder -= rows * 120 / QApplication::wheelScrollLines();
  ScrollRows(-rows);
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TMemo::PublishSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!HasSelection() || !clipboard->supportsSelection()) return;
  clipboard->setMimeData(new MemoMimeData(m_store.Slice(m_anchor, m_caret)), QClipboard::Selection);
}

void TMemo::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void TMemo::changeEvent(QEvent* event) {
  if (event == nullptr || event->type() == QEvent::FontChange) {
    const QFontMetricsF metrics(font());
    for (std::size_t c = 0; c < m_advances.size(); ++c)
      m_advances[c] = qRound(metrics.horizontalAdvance(QChar(static_cast<char16_t>(c))) * 64);
    m_scratch.paragraph = kNone;
  }
  if (event != nullptr) QWidget::changeEvent(event);
}

bool TMemo::event(QEvent* event) {
  // Wrapping depends on the width: forget the laid paragraph.
  if (event->type() == QEvent::Resize) m_scratch.paragraph = kNone;
  // Editing keys belong to the memo, not to a shortcut of the window.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
        key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
        key->matches(QKeySequence::Delete)) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace capmon
