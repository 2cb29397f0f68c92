// Frames: the grid they fall on, and a paced window painting once per frame
// whatever its widgets ask for in between.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>
#include <vector>

#include "FakeUsbInterface.h"
#include "device/BoardIdentity.h"
#include "ui/FramePacer.h"
#include "ui/FrameSchedule.h"
#include "ui/Unit1.h"

namespace capmon {
namespace {

using Clock = FrameSchedule::Clock;
using std::chrono::milliseconds;

// --- the grid ------------------------------------------------------------------

struct Ask {
  int atMs;     // when a frame is wanted, from the first one
  bool starts;  // whether it may start then
  int nextMs;   // the earliest start of the frame after it
};

struct ScheduleCase {
  const char* name;
  std::vector<Ask> asks;
};

class Schedule : public testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, FramesKeepToTheGrid) {
  const Clock::time_point t0{};
  FrameSchedule schedule(milliseconds(10));
  for (const Ask& ask : GetParam().asks) {
    EXPECT_EQ(schedule.TryStart(t0 + milliseconds(ask.atMs)), ask.starts) << "at " << ask.atMs;
    EXPECT_EQ(schedule.NextFrame(), t0 + milliseconds(ask.nextMs)) << "at " << ask.atMs;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    testing::Values(
        ScheduleCase{"FirstFrameStartsAtOnce", {{0, true, 10}}},
        ScheduleCase{"AsksWithinAPeriodWait", {{0, true, 10}, {1, false, 10}, {9, false, 10}}},
        ScheduleCase{"DueFrameStarts", {{0, true, 10}, {10, true, 20}, {20, true, 30}}},
        // Started 5 ms late, the next frame is still due at 30, not at 35.
        ScheduleCase{"LateFrameDoesNotDelayTheNext",
                     {{0, true, 10}, {25, true, 30}, {29, false, 30}}},
        ScheduleCase{"AfterIdleAtOnceThenOnTheGrid", {{0, true, 10}, {1003, true, 1010}}}),
    [](const auto& param) { return param.param.name; });

TEST(Schedule, NewPeriodStartsAFreshGrid) {
  const Clock::time_point t0{};
  FrameSchedule schedule(milliseconds(10));
  ASSERT_TRUE(schedule.TryStart(t0));
  schedule.SetPeriod(milliseconds(40));
  EXPECT_TRUE(schedule.TryStart(t0 + milliseconds(3)));
  EXPECT_EQ(schedule.NextFrame(), t0 + milliseconds(43));
  schedule.SetPeriod(Clock::duration::zero());  // ignored
  EXPECT_EQ(schedule.Period(), milliseconds(40));
}

// --- a paced window ---------------------------------------------------------------

// A widget whose appends only bump a count and call update(), as the chart's
// and the memo's do; each paint records the count it showed.
class Counter : public QWidget {
 public:
  using QWidget::QWidget;
  void Append() {
    ++appended;
    update();
  }
  int appended = 0;
  std::vector<int> painted;  // `appended` at each paint

 protected:
  void paintEvent(QPaintEvent*) override { painted.push_back(appended); }
};

class PacedWindow : public testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 100);
    counter = new Counter(&window);
    counter->setGeometry(0, 0, 100, 100);
    pacer = new FramePacer(window);
    pacer->SetPeriodOverride(kPeriod);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first frame, so that the next ones are held to the grid.
    counter->Append();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Painted() > 0 && pacer->FrameCount() > 0; }));
  }

  std::size_t Painted() const { return counter->painted.size(); }

  static constexpr milliseconds kPeriod{250};
  QWidget window;
  Counter* counter = nullptr;
  FramePacer* pacer = nullptr;
};

TEST_F(PacedWindow, SeveralAppendsBetweenTwoFramesGiveOnePaint) {
  // Wait for a frame, then append during the period it opened.
  const std::size_t before = Painted();
  counter->Append();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Painted() > before; }, 5000));
  const std::size_t afterFrame = Painted();
  QElapsedTimer elapsed;
  elapsed.start();
  for (int i = 0; i < 5; ++i) {
    counter->Append();
    QCoreApplication::processEvents();
  }
  ASSERT_LT(elapsed.elapsed(), kPeriod.count() / 2) << "too slow to stay inside one period";
  EXPECT_EQ(Painted(), afterFrame) << "an append painted before its frame was due";

  ASSERT_TRUE(QTest::qWaitFor([&] { return Painted() > afterFrame; }, 5000));
  EXPECT_EQ(Painted(), afterFrame + 1);
  EXPECT_EQ(counter->painted.back(), counter->appended) << "the paint left appends out";

  // Nothing more marked: no more paints.
  QTest::qWait(2 * static_cast<int>(kPeriod.count()));
  EXPECT_EQ(Painted(), afterFrame + 1);
}

TEST_F(PacedWindow, ContinuousAppendsPaintAtMostOncePerPeriod) {
  const std::size_t before = Painted();
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 4 * kPeriod.count()) {
    counter->Append();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const std::size_t paints = Painted() - before;
  const auto periods = static_cast<std::size_t>(elapsed.elapsed() / kPeriod.count());
  EXPECT_LE(paints, periods + 1);
  EXPECT_GE(paints, 2u) << "appends held back for good";
}

// --- the form ------------------------------------------------------------------

class PaintProbe : public QObject {
 public:
  explicit PaintProbe(TForm1& form) : m_form(form) {}
  std::vector<std::size_t> seriesCountsAtPaint;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      seriesCountsAtPaint.push_back(m_form.Chart1->Series(4)->Count());
    return false;
  }

 private:
  TForm1& m_form;
};

TEST(PacedForm, OneFrameHoldsEveryReportThatArrivedBeforeIt) {
  test::FakeUsbInterface lib;
  TForm1 form(lib);
  form.Frames().SetPeriodOverride(milliseconds(250));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  PaintProbe probe(form);
  form.Chart1->installEventFilter(&probe);
  form.AppendSeriesValue(4, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !probe.seriesCountsAtPaint.empty(); }, 5000));

  const std::uint64_t frames = form.Frames().FrameCount();
  const std::size_t paints = probe.seriesCountsAtPaint.size();
  for (int report = 0; report < 100; ++report) {
    form.AppendMemoLine("00 > 00 01");
    for (int s = 0; s < 5; ++s) form.AppendSeriesValue(s, report);
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Frames().FrameCount() > frames; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Frames().FrameCount(), frames + 1);
  ASSERT_EQ(probe.seriesCountsAtPaint.size(), paints + 1);
  EXPECT_EQ(probe.seriesCountsAtPaint.back(), form.Chart1->Series(4)->Count());
}

}  // namespace
}  // namespace capmon
