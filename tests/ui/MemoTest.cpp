/*
 * Drives the memo as a user would, with keys, mouse, wheel, clipboard and files, while lines are
 * appended, and checks its text, caret, selection and scroll position. The tests share a fixture
 * whose first paragraph is "Memo1", so report i lands in paragraph i + 1 and an empty paragraph
 * follows the last line. Much of the file turns on two states: whether the caret follows the end,
 * and whether the view does. While they hold, new lines move caret and view along; once the user
 * goes elsewhere, both must stay put until he returns to the end. Key and selection cases are
 * tables run by one test body each.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <string>

#include "ui/TMemo.h"

namespace capmon {
namespace {

using memo::TextPosition;

// 52 characters: "00 > " takes columns 0 to 4, then come 16 bytes of two digits each, parted by
// spaces. The columns 51 and 52 in the cases below are the last digit and the end of this line.
const std::string kReport = "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E";
const QString kReportText = QString::fromStdString(kReport);

// Puts the low 8 bits of `i` into the last byte: 18 gives "... 9C 12". Lines repeat after 256, and
// the first 50 characters are the same in every one.
std::string Report(int i) {
  std::string line = kReport;
  const char digits[] = "0123456789ABCDEF";
  line[50] = digits[(i >> 4) & 15];
  line[51] = digits[i & 15];
  return line;
}

// Wide enough that no line wraps, so row i shows paragraph i while the view
// is at the top.
class MemoFixture : public testing::Test {
 public:
  void SetUp() override {
    memo.SetText("Memo1");
    memo.resize(600, 258);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.setFocus();
  }
  // `first` is the number of reports already appended, which keeps the numbering going: Append(3)
  // and then Append(200, 3) add reports 0 to 202.
  void Append(int count, int first = 0) {
    for (int i = first; i < first + count; ++i) memo.AppendLine(Report(i));
  }
  int RowHeight() const { return memo.fontMetrics().lineSpacing(); }
  // Where column `column` of the row `row` (from the top of the view) is.
  QPoint At(int row, int column) {
    // Adding the row to the top paragraph is right only while each paragraph takes one row; the
    // tests that narrow the memo work out their points themselves.
    const QString text = memo.Line(static_cast<qsizetype>(memo.TopParagraph()) + row);
    // The left edge of the character at `column`, past a margin of 4 pixels, so a click there puts
    // the caret just before it. The y below is the middle of the row, past a top margin of 3.
    const int x = 4 + memo.fontMetrics().horizontalAdvance(text.left(column));
    return {x, 3 + row * RowHeight() + RowHeight() / 2};
  }
  // Positive notches scroll back, negative ones towards the end. Qt counts 120 units of angle for
  // one notch of a usual wheel.
  void Wheel(int notches) {
    const QPointF at(50, 50);
    QWheelEvent wheel(at, memo.mapToGlobal(at), {}, {0, notches * 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&memo, &wheel);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&memo, static_cast<Qt::Key>(key), modifiers);
  }
  TMemo memo;
};

TEST_F(MemoFixture, AppendedLinesFollowTheFirstLine) {
  memo.AppendLine("00 > 01");
  memo.AppendLine(kReport);
  // The empty paragraph after the final newline holds the caret but is not counted as a line.
  EXPECT_EQ(memo.LineCount(), 3);
  EXPECT_EQ(memo.Line(0), "Memo1");
  EXPECT_EQ(memo.Line(1), "00 > 01");
  EXPECT_EQ(memo.Line(2), kReportText);
  EXPECT_EQ(memo.Text(), "Memo1\n00 > 01\n" + kReportText + "\n");
  EXPECT_EQ(memo.CaretPosition(), memo.Store().End()) << "the insertion point is after the line";
  EXPECT_TRUE(memo.CaretFollowsEnd());
}

TEST_F(MemoFixture, TypedTextBeforeAndAfterAppendedLines) {
  memo.AppendLine("first");
  QTest::keyClicks(&memo, "typed");
  // The last paragraph now holds "typed", so the new line has to begin a paragraph of its own;
  // after "first" the last paragraph was empty and could be filled.
  memo.AppendLine("second");
  EXPECT_EQ(memo.Text(), "Memo1\nfirst\ntyped\nsecond\n");
  EXPECT_EQ(memo.LineCount(), 4);
  // Typed into an earlier line: it stays there, new lines still go last.
  Key(Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(&memo, ">");
  memo.AppendLine("third");
  EXPECT_EQ(memo.Text(), ">Memo1\nfirst\ntyped\nsecond\nthird\n");
}

TEST_F(MemoFixture, UserClearedMemoHasNoLines) {
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  EXPECT_EQ(memo.LineCount(), 0);
  // What is left after the delete is one empty paragraph. The line goes into it, so no blank line
  // comes before "x".
  memo.AppendLine("x");
  EXPECT_EQ(memo.Text(), "x\n");
  EXPECT_EQ(memo.LineCount(), 1);
}

// Keys as in a native edit, on "Memo1", two report lines and the empty last
// line, the caret starting at the end.
struct KeyCase {
  // also the test's name, so letters and digits only, and no two alike
  const char* name;
  std::function<void(MemoFixture&)> keys;
  QString text;  // the whole text afterwards
  // paragraph and column, both from 0
  TextPosition caret;
};

class Keys : public MemoFixture, public testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, EditLikeANativeControl) {
  // Gives paragraph 0 "Memo1", 1 and 2 the reports and 3 empty, with the caret at {3, 0}, where
  // the keys of each case start.
  Append(2);
  GetParam().keys(*this);
  EXPECT_EQ(memo.Text(), GetParam().text);
  EXPECT_EQ(memo.CaretPosition(), GetParam().caret);
}

// Report() reads kReport while these are initialised. Within one file that happens in order of
// definition, so kReport has to stay above them.
const QString kR0 = QString::fromStdString(Report(0));
const QString kR1 = QString::fromStdString(Report(1));

INSTANTIATE_TEST_SUITE_P(
    Cases, Keys,
    testing::Values(KeyCase{"BackspaceJoinsWithTheLineAbove",
                            [](MemoFixture& f) { f.Key(Qt::Key_Backspace); },
                            "Memo1\n" + kR0 + "\n" + kR1,
                            {2, 52}},
                    KeyCase{"BackspaceInsideAReportLine",
                            [](MemoFixture& f) {
                              // From {3, 0} up to {2, 0}, then to the end at {2, 52}; Backspace
                              // takes the last digit and leaves the caret at 51.
                              f.Key(Qt::Key_Up);
                              f.Key(Qt::Key_End);
                              f.Key(Qt::Key_Backspace);
                            },
                            "Memo1\n" + kR0 + "\n" + kR1.left(51) + "\n",
                            {2, 51}},
                    KeyCase{"DeleteAtTheEndOfALine",
                            [](MemoFixture& f) {
                              f.Key(Qt::Key_Home, Qt::ControlModifier);
                              f.Key(Qt::Key_End);
                              // At {0, 5} no character is left in the paragraph, so Delete takes
                              // the newline and joins the first report to "Memo1".
                              f.Key(Qt::Key_Delete);
                            },
                            "Memo1" + kR0 + "\n" + kR1 + "\n",
                            {0, 5}},
                    KeyCase{"EnterSplitsALine",
                            [](MemoFixture& f) {
                              f.Key(Qt::Key_Home, Qt::ControlModifier);
                              f.Key(Qt::Key_Right);
                              f.Key(Qt::Key_Right);
                              f.Key(Qt::Key_Return);
                            },
                            "Me\nmo1\n" + kR0 + "\n" + kR1 + "\n",
                            {1, 0}},
                    KeyCase{"ShiftArrowsSelectAndTypingReplaces",
                            [](MemoFixture& f) {
                              f.Key(Qt::Key_Home, Qt::ControlModifier);
                              // The selection grows from {0, 0} to {1, 0} and then {1, 1}. Typing
                              // replaces "Memo1", the newline and the report's first 0, which
                              // leaves "x0 > 10".
                              f.Key(Qt::Key_Down, Qt::ShiftModifier);
                              f.Key(Qt::Key_Right, Qt::ShiftModifier);
                              QTest::keyClicks(&f.memo, "x");
                            },
                            "x0 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 00\n" + kR1 + "\n",
                            {0, 1}},
                    KeyCase{"ShiftHomeSelectsToTheLineStart",
                            [](MemoFixture& f) {
                              f.Key(Qt::Key_Up);
                              f.Key(Qt::Key_End);
                              // Selects the line's text without its newline, so deleting it leaves
                              // an empty paragraph 2 in front of the empty last one.
                              f.Key(Qt::Key_Home, Qt::ShiftModifier);
                              f.Key(Qt::Key_Delete);
                            },
                            "Memo1\n" + kR0 + "\n\n",
                            {2, 0}},
                    KeyCase{"CtrlShiftEndThenDelete",
                            [](MemoFixture& f) {
                              f.Key(Qt::Key_Home, Qt::ControlModifier);
                              f.Key(Qt::Key_Down);
                              // Selects from {1, 0} to {3, 0}, both reports with their newlines;
                              // the newline after "Memo1" lies before the selection and stays.
                              f.Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
                              f.Key(Qt::Key_Delete);
                            },
                            "Memo1\n",
                            {1, 0}},
                    KeyCase{"UpKeepsTheColumn",
                            [](MemoFixture& f) {
                              f.Key(Qt::Key_Up);
                              f.Key(Qt::Key_End);
                              // Leaves the caret at {2, 51}. Up must land on {1, 51}, so the "!"
                              // goes in front of the last digit and the caret ends at 52.
                              f.Key(Qt::Key_Left);
                              f.Key(Qt::Key_Up);
                              QTest::keyClicks(&f.memo, "!");
                            },
                            "Memo1\n" + kR0.left(51) + "!" + kR0.right(1) + "\n" + kR1 + "\n",
                            {1, 52}},
                    KeyCase{"CtrlRightGoesToTheNextWord",
                            [](MemoFixture& f) {
                              f.Key(Qt::Key_Up);
                              f.Key(Qt::Key_Home);
                              // Each step skips a word and the space after it: from 0 to the ">"
                              // at 3, then to the "10" at 5, where the bar is typed.
                              f.Key(Qt::Key_Right, Qt::ControlModifier);
                              f.Key(Qt::Key_Right, Qt::ControlModifier);
                              QTest::keyClicks(&f.memo, "|");
                            },
                            "Memo1\n" + kR0 + "\n00 > |" + kR1.mid(5) + "\n",
                            {2, 6}},
                    KeyCase{"CutAndPasteMoveText",
                            [](MemoFixture& f) {
                              f.Key(Qt::Key_Home, Qt::ControlModifier);
                              // Stops before the newline, so the cut leaves an empty first
                              // paragraph and the paste adds no line of its own at the end.
                              f.Key(Qt::Key_End, Qt::ShiftModifier);
                              f.Key(Qt::Key_X, Qt::ControlModifier);
                              f.Key(Qt::Key_End, Qt::ControlModifier);
                              f.Key(Qt::Key_V, Qt::ControlModifier);
                            },
                            "\n" + kR0 + "\n" + kR1 + "\nMemo1",
                            {3, 5}}),
    [](const testing::TestParamInfo<KeyCase>& param) { return param.param.name; });

// Ways the user puts a selection somewhere else: each must survive lines
// that arrive afterwards, and copy exactly what it covers.
struct SelectCase {
  const char* name;
  std::function<void(MemoFixture&)> select;
  // the text covered, paragraphs joined by "\n"
  QString selected;
};

class Selection : public MemoFixture, public testing::WithParamInterface<SelectCase> {};

// Selects among three reports, then appends 200 more and lets them paint. Neither caret, view nor
// selection may move. This includes the case that selects everything: its selection reaches the
// old end but must not grow with the new lines.
TEST_P(Selection, IsKeptWhileLinesArriveAndCopiesExactly) {
  Append(3);
  GetParam().select(*this);
  ASSERT_EQ(memo.SelectedText(), GetParam().selected);
  const TextPosition caret = memo.CaretPosition();
  const std::size_t top = memo.TopParagraph();
  Append(200, 3);
  QApplication::processEvents();
  EXPECT_EQ(memo.CaretPosition(), caret);
  EXPECT_EQ(memo.TopParagraph(), top) << "the view stays";
  EXPECT_EQ(memo.SelectedText(), GetParam().selected);
  QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), GetParam().selected);
}

const QString kR2 = QString::fromStdString(Report(2));

INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    testing::Values(
        SelectCase{"MouseDrag",
                   [](MemoFixture& f) {
                     // From {1, 6} to {2, 4}: the tail of the first report, its newline, and "00
                     // >" of the second.
                     QTest::mousePress(&f.memo, Qt::LeftButton, {}, f.At(1, 6));
                     QTest::mouseMove(&f.memo, f.At(2, 4));
                     QTest::mouseRelease(&f.memo, Qt::LeftButton, {}, f.At(2, 4));
                   },
                   kR0.mid(6) + "\n" + kR1.left(4)},
        SelectCase{"ShiftClick",
                   [](MemoFixture& f) {
                     QTest::mouseClick(&f.memo, Qt::LeftButton, {}, f.At(1, 0));
                     // The caret goes to the start of paragraph 3, so the newline of the second
                     // report is selected but nothing of the third.
                     QTest::mouseClick(&f.memo, Qt::LeftButton, Qt::ShiftModifier, f.At(3, 0));
                   },
                   kR0 + "\n" + kR1 + "\n"},
        SelectCase{
            "DoubleClickWord",
            [](MemoFixture& f) { QTest::mouseDClick(&f.memo, Qt::LeftButton, {}, f.At(0, 2)); },
            "Memo1"},
        SelectCase{"DoubleClickThenDragByWords",
                   [](MemoFixture& f) {
                     const QPoint word = f.At(1, 1);
                     QTest::mousePress(&f.memo, Qt::LeftButton, {}, word);
                     QTest::mouseRelease(&f.memo, Qt::LeftButton, {}, word);
                     // Sent by hand so that the left button is still down for the move that
                     // follows. The drag ends inside "2A", at column 9, and the selection is
                     // extended to the end of that word, giving 10 characters.
                     QMouseEvent twice(QEvent::MouseButtonDblClick, word, f.memo.mapToGlobal(word),
                                       Qt::LeftButton, Qt::LeftButton, {});
                     QApplication::sendEvent(&f.memo, &twice);
                     const QPoint to = f.At(1, 9);
                     QMouseEvent move(QEvent::MouseMove, to, f.memo.mapToGlobal(to), Qt::NoButton,
                                      Qt::LeftButton, {});
                     QApplication::sendEvent(&f.memo, &move);
                     QTest::mouseRelease(&f.memo, Qt::LeftButton, {}, to);
                   },
                   kR0.left(10)},
        SelectCase{"TripleClickParagraph",
                   [](MemoFixture& f) {
                     QTest::mouseDClick(&f.memo, Qt::LeftButton, {}, f.At(0, 2));
                     // A click straight after a double click at the same place counts as the
                     // third; it takes the paragraph with its newline.
                     QTest::mouseClick(&f.memo, Qt::LeftButton, {}, f.At(0, 2));
                   },
                   "Memo1\n"},
        SelectCase{"ShiftDown",
                   [](MemoFixture& f) {
                     f.Key(Qt::Key_Home, Qt::ControlModifier);
                     f.Key(Qt::Key_Down, Qt::ShiftModifier);
                   },
                   "Memo1\n"},
        SelectCase{"SelectAll", [](MemoFixture& f) { f.Key(Qt::Key_A, Qt::ControlModifier); },
                   "Memo1\n" + kR0 + "\n" + kR1 + "\n" + kR2 + "\n"}),
    [](const testing::TestParamInfo<SelectCase>& param) { return param.param.name; });

TEST_F(MemoFixture, CtrlEndFollowsTheEndAgain) {
  Append(3);
  QTest::mouseClick(&memo, Qt::LeftButton, {}, At(1, 3));
  EXPECT_FALSE(memo.CaretFollowsEnd());
  Append(100, 3);
  EXPECT_EQ(memo.CaretPosition(), (TextPosition{1, 3}));
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_TRUE(memo.CaretFollowsEnd());
  const std::size_t top = memo.TopParagraph();
  // Reports 0 to 102 are already in. Each new one fills exactly one row at this width, so the top
  // moves by 10 paragraphs.
  Append(10, 103);
  EXPECT_EQ(memo.CaretPosition(), memo.Store().End());
  EXPECT_EQ(memo.TopParagraph(), top + 10) << "the view scrolls with the new lines";
}

TEST_F(MemoFixture, CaretMovedToTheLastLineFollowsAgain) {
  Append(3);
  QTest::mouseClick(&memo, Qt::LeftButton, {}, At(2, 3));
  Append(1, 3);
  EXPECT_FALSE(memo.CaretFollowsEnd());
  // The appended line made paragraph 5 the empty last one, and the click left the caret in
  // paragraph 2, so it takes three steps down to get there.
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_TRUE(memo.CaretFollowsEnd());
  Append(1, 4);
  EXPECT_EQ(memo.CaretPosition(), memo.Store().End());
}

TEST_F(MemoFixture, WheelScrollBackKeepsTheViewUntilScrolledToTheEnd) {
  Append(100);
  const std::size_t end = memo.TopParagraph();
  // Makes sure there is plenty of text above the view to scroll back through.
  ASSERT_GT(end, 50u);
  Wheel(2);
  const std::size_t back = memo.TopParagraph();
  EXPECT_LT(back, end);
  EXPECT_FALSE(memo.ViewFollowsEnd());
  Append(20, 100);
  EXPECT_EQ(memo.TopParagraph(), back);
  // More notches than the two scrolled back and the 20 new lines need, so the view surely reaches
  // the end. Its top is then 20 past `end`, and the 5 lines that follow make it 25.
  Wheel(-20);
  EXPECT_TRUE(memo.ViewFollowsEnd());
  Append(5, 120);
  EXPECT_EQ(memo.TopParagraph(), end + 25);
}

TEST_F(MemoFixture, DraggingBelowTheTextScrollsAndExtendsTheSelection) {
  Append(100);
  Key(Qt::Key_Home, Qt::ControlModifier);
  ASSERT_EQ(memo.TopParagraph(), 0u);
  QTest::mousePress(&memo, Qt::LeftButton, {}, At(1, 0));
  QTest::mouseMove(&memo, QPoint(50, memo.height() + 20));
  // The mouse rests below the memo meanwhile, so scrolling has to go on without further mouse
  // events.
  QTest::qWait(400);
  QTest::mouseRelease(&memo, Qt::LeftButton, {}, QPoint(50, memo.height() + 20));
  EXPECT_GT(memo.TopParagraph(), 2u);
  // Rows that fit between margins of 3 pixels above and below: with rows 18 pixels high, 252 / 18
  // gives 14. A caret beyond that number is past what the first view could show.
  const std::size_t rows = static_cast<std::size_t>((258 - 6) / RowHeight());
  EXPECT_GT(memo.CaretPosition().paragraph, rows);
  // Only 50 characters are compared, as the last byte differs from report to report.
  EXPECT_TRUE(memo.SelectedText().startsWith(kReportText.left(50)));
}

TEST_F(MemoFixture, TheEndShowsTheSameWhetherPaintedBetweenLinesOrNot) {
  // Lines wrap onto two rows here: a stale layout of the last line would
  // put the view a row off.
  memo.resize(185, 258);
  // Gets the same lines and keys but is never shown or repainted, so it gives the top paragraph
  // that painting in between must not change.
  TMemo fresh;
  fresh.SetText("Memo1");
  fresh.resize(185, 258);
  for (int i = 0; i < 40; ++i) {
    memo.AppendLine(Report(i));
    memo.repaint();
    fresh.AppendLine(Report(i));
  }
  EXPECT_EQ(memo.TopParagraph(), fresh.TopParagraph());
  QTest::keyClicks(&memo, "typed");
  memo.repaint();
  QTest::keyClicks(&fresh, "typed");
  EXPECT_EQ(memo.TopParagraph(), fresh.TopParagraph());
}

TEST_F(MemoFixture, PageKeysMoveTheCaretAPageAtATime) {
  Append(100);
  Key(Qt::Key_PageUp);
  const std::size_t rows = static_cast<std::size_t>((258 - 6) / RowHeight());
  // Paragraph 101 is the empty last one, after "Memo1" and 100 reports. One page up is `rows`
  // less: 87 with 14 rows. The page down then returns to 101, where the caret follows again.
  EXPECT_EQ(memo.CaretPosition().paragraph, 101 - rows);
  EXPECT_FALSE(memo.CaretFollowsEnd());
  Key(Qt::Key_PageDown);
  EXPECT_TRUE(memo.CaretFollowsEnd());
}

TEST_F(MemoFixture, CopyOfEverythingWhileStreamingIsTheTextAtTheCopy) {
  // The one character outside ASCII takes two bytes in UTF-8, so the comparison of bytes at the
  // end also checks the encoding.
  memo.AppendLine("caf\xE9");
  Append(1000);
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  const QString atCopy = memo.Text();
  // Arrives after the copy, so none of it may show up in what the clipboard hands out, even though
  // that is only asked for afterwards.
  Append(1000, 1000);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasText());
  EXPECT_EQ(data->text(), atCopy);
  // As the X11 clipboard asks for it: bytes.
  EXPECT_EQ(data->data("text/plain"), atCopy.toUtf8());
}

TEST_F(MemoFixture, ABatchOfLinesIsOnePaint) {
  // Gets the paints left from showing the window out of the way before counting starts.
  QApplication::processEvents();
  struct Counter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  memo.installEventFilter(&counter);
  Append(1000);
  EXPECT_EQ(counter.paints, 0) << "appending paints nothing itself";
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  // The counter is a local and goes before the fixture's memo does, so it is taken off first.
  memo.removeEventFilter(&counter);
}

TEST_F(MemoFixture, ContextMenuEntries) {
  Append(2);
  // Builds a new menu for each call, since an entry's enabled state depends on the selection and
  // clipboard at that moment. The part of the text after the tab, where Qt menus carry the
  // shortcut, is cut off.
  auto entries = [&] {
    std::unique_ptr<QMenu> menu(memo.CreateContextMenu());
    std::vector<std::pair<QString, bool>> list;
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator()) list.emplace_back(a->text().section(u'\t', 0, 0), a->isEnabled());
    }
    return list;
  };
  // Paste is expected to be enabled below, so the clipboard must hold text whatever ran before.
  QGuiApplication::clipboard()->setText("clip");
  using Entries = std::vector<std::pair<QString, bool>>;
  EXPECT_EQ(entries(), (Entries{{"Cu&t", false},
                                {"&Copy", false},
                                {"&Paste", true},
                                {"Delete", false},
                                {"Select All", true},
                                {"Save As...", true}}));
  Key(Qt::Key_A, Qt::ControlModifier);
  for (const auto& [text, enabled] : entries()) EXPECT_TRUE(enabled) << text.toStdString();
  // Copy from the menu gives the selection.
  std::unique_ptr<QMenu> menu(memo.CreateContextMenu());
  // Index 1 is Copy, right after Cut. actions() counts separators too, so one placed above Copy
  // would shift it.
  menu->actions()[1]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), memo.Text());
}

TEST_F(MemoFixture, SaveAsWritesTheLogAsCopied) {
  // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so the bytes
  // expected below tell the two readings apart.
  memo.AppendLine("caf\xE9 \x80");
  Append(3);
  QTemporaryDir dir;
  const QString path = dir.filePath("log.txt");
  ASSERT_TRUE(memo.SaveTo(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(bytes, memo.Text().toUtf8());
  EXPECT_TRUE(bytes.startsWith("Memo1\ncaf\xC3\xA9 \xE2\x82\xAC\n00 > "));
  EXPECT_FALSE(bytes.contains('\r'));
}

TEST_F(MemoFixture, SaveAsToAPathThatCanNotBeWrittenSaysSo) {
  Append(3);
  QTemporaryDir dir;
  // The folder "missing" is never created, so the file can't be opened for writing.
  const QString path = dir.filePath("missing/log.txt");
  QString shown;
  // Must be queued before SaveTo(), which stays in the message box until it is closed. The timer
  // fires in the box's own event loop, notes the text and accepts the box, so that SaveTo() can
  // return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->accept();
  });
  EXPECT_FALSE(memo.SaveTo(path));
  EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(MemoFixture, ANarrowMemoWrapsAtWordBoundaries) {
  memo.resize(185, 258);
  memo.AppendLine(kReport);
  memo.AppendLine("next");
  // A click on the report line's second display row lands inside it, after
  // a whole byte's digits.
  const QPoint second(6, 3 + 2 * RowHeight() + RowHeight() / 2);
  QTest::mouseClick(&memo, Qt::LeftButton, {}, second);
  const TextPosition at = memo.CaretPosition();
  EXPECT_EQ(at.paragraph, 1u);
  EXPECT_GT(at.column, 0u);
  // The character before the caret is the space the line was broken after, so no byte is split
  // between the rows.
  EXPECT_EQ(kReportText[static_cast<qsizetype>(at.column) - 1], u' ');
  EXPECT_EQ(memo.Line(2), "next");
}

}  // namespace
}  // namespace capmon
