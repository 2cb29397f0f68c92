#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "ui/TMemo.h"

namespace capmon {
namespace {

class MemoFixture : public testing::Test {
 protected:
  void SetUp() override {
    memo.setPlainText("Memo1");
    memo.resize(185, 258);
  }
  TMemo memo;
};

TEST_F(MemoFixture, AppendedLinesFollowTheFirstLine) {
  memo.AppendLine("00 > 01");
  memo.AppendLine("00 > 02");
  EXPECT_EQ(memo.LineCount(), 3);
  EXPECT_EQ(memo.Line(0), "Memo1");
  EXPECT_EQ(memo.Line(1), "00 > 01");
  EXPECT_EQ(memo.Line(2), "00 > 02");
  EXPECT_EQ(memo.Text(), "Memo1\n00 > 01\n00 > 02\n");
  // The insertion point is left after the last line.
  EXPECT_TRUE(memo.textCursor().atEnd());
}

TEST_F(MemoFixture, TypedTextWithoutLineBreakStillGetsItsOwnLine) {
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  memo.AppendLine("first");
  // The user types at the end before the line has reached the document.
  QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&memo, "typed");
  memo.AppendLine("second");
  EXPECT_EQ(memo.Text(), "Memo1\nfirst\ntyped\nsecond\n");
  EXPECT_EQ(memo.LineCount(), 4);
}

TEST_F(MemoFixture, UndoNeverTakesAppendedLinesAway) {
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&memo, "x");
  memo.AppendLine("00 > 01");
  ASSERT_EQ(memo.LineCount(), 2);
  // Typing after the line can be undone; the line itself stays.
  QTest::keyClicks(&memo, "y");
  QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(memo.Text(), "Memo1x\n00 > 01\n");
}

TEST_F(MemoFixture, UserClearedMemoHasNoLines) {
  memo.clear();
  EXPECT_EQ(memo.LineCount(), 0);
  memo.AppendLine("x");
  EXPECT_EQ(memo.Text(), "x\n");
  EXPECT_EQ(memo.LineCount(), 1);
}

TEST_F(MemoFixture, LinesArriveInOneBatchBeforeThePaint) {
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  const int blocksBefore = memo.document()->blockCount();
  for (int i = 0; i < 1000; ++i)
    memo.AppendLine("00 > 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(memo.PendingLineCount(), 1000);
  EXPECT_EQ(memo.document()->blockCount(), blocksBefore) << "nothing inserted line by line";
  // The window's paint pass starts with an update request.
  QEvent request(QEvent::UpdateRequest);
  QApplication::sendEvent(memo.window(), &request);
  EXPECT_EQ(memo.PendingLineCount(), 0);
  EXPECT_EQ(memo.LineCount(), 1001);
}

TEST_F(MemoFixture, HiddenMemoStillTakesItsLines) {
  memo.hide();
  memo.AppendLine("a");
  QApplication::processEvents();
  EXPECT_EQ(memo.PendingLineCount(), 0);
  EXPECT_EQ(memo.Line(1), "a");
}

TEST_F(MemoFixture, WideLineWrapsAndTheNextStartsItsOwnLine) {
  memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo.setWordWrapMode(QTextOption::WordWrap);
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  const std::string line = "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E";
  memo.AppendLine(line);
  memo.AppendLine("next");
  memo.Flush();
  QApplication::processEvents();
  const QTextBlock block = memo.document()->findBlockByNumber(1);
  EXPECT_GT(block.layout()->lineCount(), 1) << "a 52-character line does not fit 185 pixels";
  EXPECT_EQ(memo.Line(2), "next");
}

}  // namespace
}  // namespace capmon
