/*
 * Compares, frame by frame, the pixels the memo's window really holds with a complete off-screen
 * paint of the same memo. A frame is one run of the event loop: lines appended between two runs
 * share it, and each parameterised case alternates a batch of lines with such a run. Show() has to
 * come first, because it sizes and exposes the window and only then starts recording paint
 * regions. The last two tests use those regions to tell a follow frame, which paints a few rows
 * near the bottom, from a frame of a frozen view, which paints the whole memo.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QBackingStore>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/TMemo.h"

// While the memo follows the end, a frame moves the rows the window already
// shows and paints only the new ones. What the window shows must still be,
// pixel for pixel, what painting everything gives.

namespace capmon {
namespace {

// Writes the low 12 bits of `i` into the last two bytes, leaving the C of 9C alone: 298 is 0x12A,
// so the line ends in "1C 2A". Lines differ until 4096 of them have been made, so a row left in
// the wrong place shows up in the pixels.
std::string Report(int i) {
  std::string line = "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E";
  const char digits[] = "0123456789ABCDEF";
  line[47] = digits[(i >> 8) & 15];
  line[50] = digits[(i >> 4) & 15];
  line[51] = digits[i & 15];
  return line;
}

// Remembers the region of the last paint into the window.
struct PaintRegions : QObject {
  // Each paint replaces it; a run of the event loop without a paint leaves the older region here.
  QRegion last;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) last = static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

// Kept free of test parameters so that both the TEST_P cases and the plain TEST_F tests can build
// on it.
class MemoFollowFixture : public testing::Test {
 public:
  void Show(int width, bool focused) {
    memo.SetText("Memo1");
    memo.resize(width, 258);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    if (focused) {
      memo.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&memo));
      memo.setFocus();
    } else {
      memo.clearFocus();
    }
    // Delivers the paints and focus changes still pending, so that the region filter installed
    // below sees only later ones.
    Frame();
    ASSERT_EQ(memo.hasFocus(), focused);
    memo.installEventFilter(&regions);
  }
  // The numbering runs on from call to call, so no batch repeats the lines of the one before.
  void Append(int count) {
    for (int i = 0; i < count; ++i) memo.AppendLine(Report(m_next++));
  }
  void Frame() { QApplication::processEvents(); }
  // What the window shows: its backing store, which a frame only partly repaints.
  QImage Shown() {
    // The cast below holds only for a backing store kept in a QImage, hence the check of the
    // device type. Both pictures are converted to RGB32 because QImage's == also compares the
    // formats.
    QPaintDevice* device = memo.backingStore()->paintDevice();
    EXPECT_EQ(device->devType(), QInternal::Image);
    return static_cast<QImage*>(device)->copy(memo.rect()).convertToFormat(QImage::Format_RGB32);
  }
  // All of the memo painted afresh, off screen.
  QImage Repainted() { return memo.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  int RowHeight() const { return memo.fontMetrics().lineSpacing(); }

  TMemo memo;
  PaintRegions regions;

 private:
  int m_next = 0;
};

struct FollowCase {
  const char* name;
  int width;  // 185: report lines wrap onto two rows
  bool focused;
  int before;  // lines appended before the first frame
  // run once between the first lines and the batches; empty if the case needs nothing
  std::function<void(MemoFollowFixture&)> then;
  std::vector<int> batches;  // lines appended before each frame
};

// GoogleTest finds this by its name and signature and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FollowCase& c, std::ostream* out) { *out << c.name; }

class FollowFrames : public MemoFollowFixture, public testing::WithParamInterface<FollowCase> {};

TEST_P(FollowFrames, ShowWhatAFullRepaintShows) {
  const FollowCase& c = GetParam();
  Show(c.width, c.focused);
  Append(c.before);
  Frame();
  if (c.then) c.then(*this);
  Frame();
  // Compared after every batch, not just at the end: a wrong row could scroll out of view in a
  // later frame and go unnoticed.
  for (std::size_t frame = 0; frame < c.batches.size(); ++frame) {
    Append(c.batches[frame]);
    Frame();
    const QImage shown = Shown();
    ASSERT_FALSE(shown.isNull());
    ASSERT_TRUE(shown == Repainted())
        << "frame " << frame << " after " << c.batches[frame] << " lines";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowFrames,
    testing::Values(FollowCase{"OneLineAFrame", 600, true, 30, {}, {1, 1, 1, 1, 1}},
                    FollowCase{"AFewLinesAFrame", 600, true, 30, {}, {2, 3, 1, 5}},
                    FollowCase{"BeforeTheMemoIsFull", 600, true, 0, {}, {1, 1, 2, 3, 5, 8, 1, 1}},
                    FollowCase{"WrappedLines", 185, true, 30, {}, {1, 1, 2, 1, 3}},
                    FollowCase{"WrappedBeforeFull", 185, true, 0, {}, {1, 2, 3, 4, 1}},
                    FollowCase{"MoreThanAScreenful", 600, true, 30, {}, {1, 40, 1, 200, 1}},
                    FollowCase{"Unfocused", 600, false, 30, {}, {1, 1, 3}},
                    FollowCase{"SelectionInView",
                               600,
                               true,
                               30,
                               [](MemoFollowFixture& f) {
                                 // The middle of the third row shown, below a top margin of 3
                                 // pixels.
                                 QTest::mouseDClick(
                                     &f.memo, Qt::LeftButton, {},
                                     QPoint(20, 3 + 2 * f.RowHeight() + f.RowHeight() / 2));
                               },
                               {1, 1, 2}},
                    FollowCase{"TypedOnTheLastLine",
                               600,
                               true,
                               30,
                               [](MemoFollowFixture& f) { QTest::keyClicks(&f.memo, "typed"); },
                               {1, 1, 2}},
                    FollowCase{"ScrolledBackAndToTheEnd",
                               600,
                               true,
                               30,
                               [](MemoFollowFixture& f) {
                                 // One notch back, then one towards the end, with a frame after
                                 // each, so the scrolled-back view is really painted before
                                 // following resumes.
                                 for (int notches : {1, -1}) {
                                   const QPointF at(50, 50);
                                   QWheelEvent wheel(at, f.memo.mapToGlobal(at), {},
                                                     {0, notches * 120}, Qt::NoButton,
                                                     Qt::NoModifier, Qt::NoScrollPhase, false);
                                   QApplication::sendEvent(&f.memo, &wheel);
                                   f.Frame();
                                 }
                               },
                               {1, 1}},
                    FollowCase{"FocusLostBetweenFrames",
                               600,
                               true,
                               30,
                               [](MemoFollowFixture& f) { f.memo.clearFocus(); },
                               {1, 1}}),
    [](const testing::TestParamInfo<FollowCase>& param) { return param.param.name; });

TEST_F(MemoFollowFixture, AFollowFramePaintsOnlyTheNewRows) {
  Show(600, true);
  Append(30);
  Frame();
  Append(1);
  Frame();
  // The new line's row, the row its line took the caret from, and the strip
  // below the last whole row.
  EXPECT_LT(regions.last.boundingRect().height(), 3 * RowHeight());
  EXPECT_GT(regions.last.boundingRect().top(), memo.height() / 2);
  // A grab paints everything elsewhere and leaves what the window shows.
  const QImage repainted = Repainted();
  // The same small region is expected again although a grab has painted the whole memo in the
  // meantime.
  Append(1);
  Frame();
  EXPECT_LT(regions.last.boundingRect().height(), 3 * RowHeight());
  EXPECT_TRUE(Shown() == Repainted());
  // Guards the line above: two equal pictures prove little if the new line never reached the
  // window.
  EXPECT_FALSE(Shown() == repainted);
}

TEST_F(MemoFollowFixture, AFrozenViewPaintsItAll) {
  Show(600, true);
  Append(30);
  QTest::keyClick(&memo, Qt::Key_Up);
  // Paints the caret's move on its own, so the region checked below comes from the appended line.
  Frame();
  Append(1);
  Frame();
  EXPECT_EQ(regions.last.boundingRect(), memo.rect());
}

}  // namespace
}  // namespace capmon
