// The chart as the form uses it: series by index, appends and clears,
// autoscaled axes, zoom and scroll by API and by mouse, and repaints that
// are scheduled rather than done on every append.

#include <gtest/gtest.h>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/TChart.h"

using capmon::TChart;
using capmon::TFastLineSeries;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ChartSeries, AreReachedByIndexInTheOrderAdded) {
  TChart chart;
  EXPECT_EQ(chart.Title(), "TChart");
  auto* first = chart.AddSeries("Series1", QColor(0xFF, 0, 0));
  auto* second = chart.AddSeries("Series2", QColor(0, 0x80, 0));
  ASSERT_EQ(chart.SeriesCount(), 2);
  EXPECT_EQ(chart.Series(0), first);
  EXPECT_EQ(chart.Series(1), second);
  EXPECT_EQ(second->Name(), "Series2");
  EXPECT_EQ(second->Color(), QColor(0, 0x80, 0));
  EXPECT_THROW(chart.Series(2), std::out_of_range);
  EXPECT_THROW(chart.Series(-1), std::out_of_range);
}

TEST(ChartSeries, EachAppendGetsTheCountAsX) {
  TChart chart;
  auto* s = chart.AddSeries("Series1", Qt::red);
  for (double y : {3.25, -1.0, 65535.0}) s->AddY(y);
  ASSERT_EQ(s->Count(), 3u);
  EXPECT_EQ(s->YValue(0), 3.25);
  EXPECT_EQ(s->YValue(2), 65535.0);
  EXPECT_THROW(s->YValue(3), std::out_of_range);
  EXPECT_EQ(chart.VisibleRange().right(), 2.0);
}

TEST(ChartSeries, AfterClearTheNextPointIsAtXZero) {
  TChart chart;
  auto* s = chart.AddSeries("Series1", Qt::red);
  for (int i = 0; i < 1000; ++i) s->AddY(i);
  s->Clear();
  s->Clear();  // a second clear changes nothing
  EXPECT_EQ(s->Count(), 0u);
  s->AddY(77.0);
  ASSERT_EQ(s->Count(), 1u);
  EXPECT_EQ(s->YValue(0), 77.0);
  EXPECT_LT(chart.VisibleRange().left(), 0.0);
  EXPECT_GT(chart.VisibleRange().right(), 0.0);
}

// --- autoscale ----------------------------------------------------------------

struct AutoscaleCase {
  std::string name;
  std::vector<std::vector<double>> series;
  QRectF expected;  // x from left to right, y from top (smallest) to bottom
};

void PrintTo(const AutoscaleCase& c, std::ostream* os) { *os << c.name; }

class Autoscale : public ::testing::TestWithParam<AutoscaleCase> {};

TEST_P(Autoscale, AxesSpanEveryPointHeld) {
  TChart chart;
  for (const auto& data : GetParam().series) {
    auto* s = chart.AddSeries("S", Qt::red);
    for (double y : data) s->AddY(y);
  }
  const QRectF r = chart.VisibleRange();
  const QRectF& e = GetParam().expected;
  EXPECT_DOUBLE_EQ(r.left(), e.left());
  EXPECT_DOUBLE_EQ(r.right(), e.right());
  EXPECT_DOUBLE_EQ(r.top(), e.top());
  EXPECT_DOUBLE_EQ(r.bottom(), e.bottom());
  EXPECT_FALSE(chart.IsZoomed());
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, Autoscale,
    ::testing::Values(
        AutoscaleCase{"NoSeries", {}, QRectF(0, 0, 10, 10)},
        AutoscaleCase{"EmptySeries", {{}, {}}, QRectF(0, 0, 10, 10)},
        AutoscaleCase{"OnePointSitsMidAxis", {{5.0}}, QRectF(QPointF(-1, 4), QPointF(1, 6))},
        AutoscaleCase{"AllSeriesCount",
                      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {-4, 40, 0}},
                      QRectF(QPointF(0, -4), QPointF(9, 40))},
        AutoscaleCase{"EqualValuesWiden", {{42, 42, 42}}, QRectF(QPointF(0, 41), QPointF(2, 43))},
        AutoscaleCase{"NonFiniteValuesIgnored",
                      {{kNaN, 3, kInf, 7, -kInf}},
                      QRectF(QPointF(0, 3), QPointF(4, 7))},
        AutoscaleCase{"OnlyNonFinite", {{kNaN, kInf}}, QRectF(QPointF(0, 0), QPointF(1, 10))},
        AutoscaleCase{"SensorExtremes", {{0, 65535}}, QRectF(QPointF(0, 0), QPointF(1, 65535))}),
    [](const auto& param) { return param.param.name; });

// --- what a render shows ----------------------------------------------------

QImage Render(TChart& chart, QSize size = {590, 258}) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  chart.Render(painter, size);
  return image;
}

int CountColour(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

TEST(ChartRender, EmptyChartShowsItsTitleInBlue) {
  TChart chart;
  chart.resize(590, 258);
  const QImage image = Render(chart);
  EXPECT_GT(CountColour(image, QRect(0, 0, 590, chart.PlotRect().top()), qRgb(0, 0, 255)), 10);
}

TEST(ChartRender, ASinglePointIsVisible) {
  TChart chart;
  chart.resize(590, 258);
  chart.AddSeries("Series1", QColor(0xFF, 0, 0))->AddY(1234.0);
  const QImage image = Render(chart);
  EXPECT_EQ(CountColour(image, chart.PlotRect(), qRgb(0xFF, 0, 0)), 1);
}

TEST(ChartRender, LegendListsEverySeriesInItsColour) {
  TChart chart;
  chart.resize(590, 258);
  const QColor colours[] = {QColor(0xFF, 0, 0), QColor(0, 0x80, 0), QColor(0, 0, 0xFF)};
  for (int i = 0; i < 3; ++i) chart.AddSeries(QStringLiteral("Series%1").arg(i + 1), colours[i]);
  const QImage image = Render(chart);
  const QRect right(chart.PlotRect().right() + 2, 0, 590 - chart.PlotRect().right() - 2, 258);
  for (const QColor& c : colours)
    EXPECT_GE(CountColour(image, right, c.rgb()), 10) << c.name().toStdString();
}

// Lines are drawn straight into the painter's picture where that gives the
// same pixels, else into a layer of the chart's own that is then blitted.
// Each target below is compared with the layer's result: a picture of
// another pixel format, shifted by the painter, or painted with a clip.
TEST(ChartRender, LinesDrawnIntoThePictureEqualThoseOfTheLayer) {
  TChart chart;
  chart.resize(590, 258);
  const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::yellow, Qt::blue, Qt::white};
  for (int k = 0; k < 5; ++k) {
    auto* s = chart.AddSeries(QStringLiteral("Series%1").arg(k + 1), colours[k]);
    for (int i = 0; i < 20000; ++i)
      s->AddY(30000 + 9000 * std::sin(i * 0.001 * (k + 1)) + (i * 7919 % 613));
  }
  const QSize size(590, 258);
  // Format_ARGB32 is not written directly: the reference.
  QImage reference(size, QImage::Format_ARGB32);
  {
    QPainter painter(&reference);
    chart.Render(painter, size);
  }
  const QImage expected = reference.convertToFormat(QImage::Format_RGB32);
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    QImage direct(size, format);
    {
      QPainter painter(&direct);
      chart.Render(painter, size);
    }
    EXPECT_EQ(direct.convertToFormat(QImage::Format_RGB32), expected) << format;
  }
  // Shifted by the painter, as a widget inside a window is.
  QImage window(size + QSize(30, 20), QImage::Format_RGB32);
  window.fill(Qt::black);
  {
    QPainter painter(&window);
    painter.translate(30, 20);
    chart.Render(painter, size);
  }
  EXPECT_EQ(window.copy(QRect(QPoint(30, 20), size)), expected);
}

// --- zoom and scroll by API -------------------------------------------------

TEST(ChartZoom, ZoomFixesTheAxesUntilUndone) {
  TChart chart;
  auto* s = chart.AddSeries("Series1", Qt::red);
  for (int i = 0; i < 100; ++i) s->AddY(i);
  chart.ZoomTo(QRectF(QPointF(60, 50), QPointF(10, 20)));  // corners in any order
  EXPECT_TRUE(chart.IsZoomed());
  EXPECT_EQ(chart.VisibleRange(), QRectF(QPointF(10, 20), QPointF(60, 50)));
  s->AddY(1000.0);
  EXPECT_EQ(chart.VisibleRange(), QRectF(QPointF(10, 20), QPointF(60, 50)));
  chart.UndoZoom();
  EXPECT_FALSE(chart.IsZoomed());
  EXPECT_EQ(chart.VisibleRange(), QRectF(QPointF(0, 0), QPointF(100, 1000)));
}

TEST(ChartZoom, UnusableRectanglesAreIgnored) {
  TChart chart;
  for (const QRectF& r :
       {QRectF(0, 0, 0, 5), QRectF(0, 0, 5, 0), QRectF(kNaN, 0, 1, 1), QRectF(0, 0, kInf, 1)}) {
    chart.ZoomTo(r);
    EXPECT_FALSE(chart.IsZoomed());
  }
}

TEST(ChartZoom, StaysAcrossClearingTheSeries) {
  TChart chart;
  auto* s = chart.AddSeries("Series1", Qt::red);
  for (int i = 0; i < 100; ++i) s->AddY(i);
  const QRectF zoom(QPointF(10, 20), QPointF(60, 50));
  chart.ZoomTo(zoom);
  s->Clear();
  EXPECT_TRUE(chart.IsZoomed());
  EXPECT_EQ(chart.VisibleRange(), zoom);
  s->AddY(5.0);
  EXPECT_EQ(chart.VisibleRange(), zoom);
}

// --- the mouse ----------------------------------------------------------------

class ChartMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.resize(590, 258);
    auto* s = chart.AddSeries("Series1", Qt::red);
    for (int i = 0; i <= 1000; ++i) s->AddY(i % 100);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    plot = chart.PlotRect();
    before = chart.VisibleRange();
  }

  // Data coordinates of a widget pixel in the view `range`.
  QPointF DataAt(QPoint p, const QRectF& range) const {
    const double x = range.left() + (p.x() - plot.left()) * range.width() / (plot.width() - 1);
    const double y = range.bottom() - (p.y() - plot.top()) * range.height() / (plot.height() - 1);
    return {x, y};
  }

  void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(&chart, button, {}, from);
    QTest::mouseMove(&chart, (from + to) / 2);
    QTest::mouseMove(&chart, to);
    QTest::mouseRelease(&chart, button, {}, to);
  }

  TChart chart;
  QRect plot;
  QRectF before;
};

TEST_F(ChartMouse, LeftDragDownRightZoomsIntoTheRectangle) {
  const QPoint from = plot.topLeft() + QPoint(100, 30);
  const QPoint to = plot.topLeft() + QPoint(300, 150);
  Drag(Qt::LeftButton, from, to);
  ASSERT_TRUE(chart.IsZoomed());
  const QRectF r = chart.VisibleRange();
  const QPointF a = DataAt(from, before);
  const QPointF b = DataAt(to, before);
  EXPECT_NEAR(r.left(), a.x(), 1e-9);
  EXPECT_NEAR(r.right(), b.x(), 1e-9);
  EXPECT_NEAR(r.top(), b.y(), 1e-9);
  EXPECT_NEAR(r.bottom(), a.y(), 1e-9);
}

TEST_F(ChartMouse, LeftDragUpLeftUndoesTheZoom) {
  chart.ZoomTo(QRectF(100, 10, 200, 30));
  Drag(Qt::LeftButton, plot.topLeft() + QPoint(300, 150), plot.topLeft() + QPoint(100, 30));
  EXPECT_FALSE(chart.IsZoomed());
  EXPECT_EQ(chart.VisibleRange(), before);
}

TEST_F(ChartMouse, AClickIsNoZoom) {
  Drag(Qt::LeftButton, plot.center(), plot.center() + QPoint(2, 1));
  EXPECT_FALSE(chart.IsZoomed());
}

TEST_F(ChartMouse, RubberBandIsDrawnWhileDragging) {
  const QPoint from = plot.topLeft() + QPoint(100, 30);
  const QPoint to = plot.topLeft() + QPoint(300, 150);
  const QImage idle = chart.grab().toImage();
  QTest::mousePress(&chart, Qt::LeftButton, {}, from);
  QTest::mouseMove(&chart, to);
  const QImage dragging = chart.grab().toImage();
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
  // The band's outline (dotted) changes pixels around the dragged rectangle.
  int changed = 0;
  for (int y = 0; y < idle.height(); ++y) {
    for (int x = 0; x < idle.width(); ++x) changed += idle.pixel(x, y) != dragging.pixel(x, y);
  }
  const int perimeter = 2 * ((to.x() - from.x()) + (to.y() - from.y()));
  EXPECT_GT(changed, perimeter / 4);
}

TEST_F(ChartMouse, RightDragScrollsBothAxes) {
  const QPoint from = plot.center();
  const QPoint to = from + QPoint(50, 20);
  Drag(Qt::RightButton, from, to);
  ASSERT_TRUE(chart.IsZoomed());
  const QRectF r = chart.VisibleRange();
  const QPointF shift = DataAt(from, before) - DataAt(to, before);
  EXPECT_LT(shift.x(), 0.0);  // content follows the mouse to the right
  EXPECT_GT(shift.y(), 0.0);  // and down
  EXPECT_NEAR(r.left(), before.left() + shift.x(), 1e-9);
  EXPECT_NEAR(r.top(), before.top() + shift.y(), 1e-9);
  EXPECT_NEAR(r.width(), before.width(), 1e-9);
  EXPECT_NEAR(r.height(), before.height(), 1e-9);
}

// --- repaint scheduling -------------------------------------------------------

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

TEST(ChartRepaint, AppendsOnlyScheduleOnePaint) {
  TChart chart;
  chart.resize(590, 258);
  TFastLineSeries* series[5];
  for (int i = 0; i < 5; ++i)
    series[i] = chart.AddSeries(QStringLiteral("Series%1").arg(i + 1), Qt::red);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  QCoreApplication::processEvents();

  PaintCounter counter;
  chart.installEventFilter(&counter);
  for (int report = 0; report < 1000; ++report) {
    for (auto* s : series) s->AddY(report);
  }
  EXPECT_EQ(counter.paints, 0) << "an append painted synchronously";
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);

  for (auto* s : series) s->Clear();
  EXPECT_EQ(counter.paints, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 2);
}

class PaintRegions : public QObject {
 public:
  std::vector<QRegion> regions;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

// What the window shows, as the screen would get it.
QImage Shown(TChart& chart) {
  return chart.screen()->grabWindow(chart.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The same chart drawn from nothing: no part of an earlier background kept.
QImage RenderedAfresh(TChart& chart) {
  chart.SetTitle(chart.Title());  // drops every cached picture
  return Render(chart, chart.size());
}

struct AxesCase {
  const char* name;
  std::size_t held;  // points per series before the append
  double appended;   // the value appended to every series
  bool wholeChart;   // whether the paint must cover the axes too
};

class ChartRepaintRegion : public testing::TestWithParam<AxesCase> {};

// Values 1000..1099 repeated: a Y range that a value inside it keeps. A
// moved axis is painted in the frame that moves it, and what the window
// then shows is what a chart drawn from nothing shows.
TEST_P(ChartRepaintRegion, AxesAreRepaintedInTheFrameThatMovesThem) {
  const AxesCase& c = GetParam();
  TChart chart;
  chart.resize(590, 258);
  TFastLineSeries* series[5];
  for (int i = 0; i < 5; ++i) {
    series[i] = chart.AddSeries(QStringLiteral("Series%1").arg(i + 1), Qt::red);
    for (std::size_t k = 0; k < c.held; ++k) series[i]->AddY(1000.0 + static_cast<double>(k % 100));
  }
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  QCoreApplication::processEvents();

  PaintRegions paints;
  chart.installEventFilter(&paints);
  for (auto* s : series) s->AddY(c.appended);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(paints.regions.size(), 1u) << "the axes followed a frame later";
  const bool whole = (QRegion(chart.rect()) - paints.regions[0]).isEmpty();
  EXPECT_EQ(whole, c.wholeChart);
  EXPECT_TRUE(paints.regions[0].contains(chart.PlotRect()));
  const QImage shown = Shown(chart);
  EXPECT_EQ(shown, RenderedAfresh(chart));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartRepaintRegion,
    testing::Values(AxesCase{"NewExtremeMovesTheLeftAxis", 1234567, 5000.0, true},
                    AxesCase{"FewPointsMoveTheBottomAxis", 10, 1005.0, true},
                    AxesCase{"BothAxesMove", 10, 5000.0, true},
                    AxesCase{"WiderLabelsMoveThePlot", 10, 1.0e6, true},
                    AxesCase{"SteadyAxesRepaintOnlyThePlot", 1234567, 1050.0, false}),
    [](const auto& param) { return param.param.name; });

// The background kept from the view before has exactly the pixels of one
// drawn from nothing, whichever axis moved. The views put labels across the
// edges of what each axis draws: X labels that overhang the plot's left end
// (below the lowest Y label) and its right end (into the half label's room,
// or below the legend), and Y labels at the plot's bottom edge (reaching
// into the rows of the X labels).
struct ViewChange {
  const char* name;
  QRectF from;
  QRectF to;
  bool legend;  // a series, so a legend at the right of the plot
  QSize size;
};

class ChartBackgroundKept : public testing::TestWithParam<ViewChange> {};

TEST_P(ChartBackgroundKept, EqualsOneDrawnFromNothing) {
  const ViewChange& c = GetParam();
  TChart chart;
  if (c.legend) {
    auto* s = chart.AddSeries("Series1", Qt::red);
    for (int i = 0; i < 1000; ++i) s->AddY(1000 + (i * 7919) % 613);
  }
  chart.resize(c.size);
  chart.ZoomTo(c.from);
  const QRect plot = chart.PlotRect();
  Render(chart, c.size);
  chart.ZoomTo(c.to);
  ASSERT_EQ(chart.PlotRect(), plot) << "the case has to keep the plot";
  const QImage kept = Render(chart, c.size);
  EXPECT_EQ(kept, RenderedAfresh(chart));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartBackgroundKept,
    testing::Values(
        ViewChange{"OnlyXMoves", {0, 1000, 900, 99}, {0, 1000, 1000, 99}, true, {590, 258}},
        ViewChange{"OnlyYMoves", {0, 1000, 1000, 99}, {0, 1010, 1000, 90}, true, {590, 258}},
        // The same ticks at other pixels.
        ViewChange{
            "OnlyXTickPixelsMove", {0, 1000, 1000, 99}, {0, 1000, 1001, 99}, true, {590, 258}},
        ViewChange{
            "OnlyYTickPixelsMove", {0, 1000, 1000, 99}, {0, 1000, 1000, 98}, true, {590, 258}},
        ViewChange{"BothMove", {0, 1000, 900, 99}, {0, 1010, 1000, 90}, true, {590, 258}},
        // Ticks at both ends of the plot, wide labels across its left end
        // and past its right one.
        ViewChange{"XLabelsOverhangBothEnds",
                   {100000, 1000, 90000, 500},
                   {200000, 1000, 100000, 500},
                   true,
                   {590, 258}},
        ViewChange{"LastXLabelInTheHalfLabelRoom",
                   {100000, 1000, 90000, 500},
                   {100000, 1000, 100000, 500},
                   false,
                   {590, 258}},
        ViewChange{"YLabelsAtTheBottomEdge",
                   {100000, 1000, 100000, 500},
                   {100000, 1000, 100000, 600},
                   false,
                   {590, 258}},
        ViewChange{"SmallChart", {0, 0, 90, 9}, {0, 0, 100, 9}, true, {120, 90}},
        ViewChange{"PlotUnderTheLegend", {0, 0, 90, 9}, {0, 0, 100, 8}, true, {60, 60}}),
    [](const auto& param) { return param.param.name; });

}  // namespace
