#pragma once

// A two-dimensional line chart: a title above the plot, a legend at its
// right, a left and a bottom axis that scale themselves to every point held,
// and the chart's own mouse zoom (left button) and scroll (right button).
//
// Series are drawn as aliased 1-pixel polylines by our own rasteriser. A
// paint reduces each series to the few points per pixel column that decide
// its pixels, so its cost follows the plot's width, not the number of points;
// the picture is the one that drawing every point gives (Render with
// LinePath::EveryPoint draws that way, for comparison).

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "chart/AxisTicks.h"
#include "chart/LineReduction.h"
#include "chart/TFastLineSeries.h"

class QPainter;

namespace capmon {

class TChart : public QWidget {
  Q_OBJECT

 public:
  enum class LinePath { Reduced, EveryPoint };

  explicit TChart(QWidget* parent = nullptr);
  ~TChart() override;

  // The chart owns the series; its index is the order of adding.
  TFastLineSeries* AddSeries(const QString& name, const QColor& color);
  // Throws std::out_of_range for an index outside 0..SeriesCount()-1.
  TFastLineSeries* Series(int index) const;
  int SeriesCount() const;

  QString Title() const { return m_title; }
  void SetTitle(const QString& title);

  // Axis ranges in data units: left() .. right() on the bottom axis (X, the
  // point index), top() .. bottom() on the left axis (Y, smallest first).
  // Without a zoom they follow the points held; a zoom or a scroll fixes
  // them until UndoZoom, and clearing the series leaves them fixed.
  QRectF VisibleRange() const;
  bool IsZoomed() const { return m_zoomed; }
  // Ignored unless the rectangle (normalised) has a finite, positive size.
  void ZoomTo(const QRectF& dataRect);
  void UndoZoom();

  // Where the series are drawn, in widget coordinates, at the current size.
  QRect PlotRect() const;

  // Paints the whole chart at `size` into any painter (a QImage, a printer).
  void Render(QPainter& painter, QSize size, LinePath path = LinePath::Reduced);

  QSize sizeHint() const override { return {400, 250}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class TFastLineSeries;

  struct Layout {
    QRect title;
    QRect plot;
    QRect legend;
    QRectF range;
    chart::AxisTicks xTicks;
    chart::AxisTicks yTicks;
    // Where each tick falls, in widget pixels (x for xTicks, y for yTicks).
    std::vector<int> xTickPixels;
    std::vector<int> yTickPixels;
  };
  // Everything the background shows besides what the chart's own settings
  // (title, series names and colours, font, palette) fix.
  struct BackgroundKey {
    QSize size;
    qreal dpr = 0;
    QRect plot;
    QRect legend;
    chart::AxisTicks xTicks;
    chart::AxisTicks yTicks;
    std::vector<int> xTickPixels;
    std::vector<int> yTickPixels;
    bool operator==(const BackgroundKey&) const = default;
  };
  // The panel, title and legend: fixed by the size and the settings.
  struct FrameKey {
    QSize size;
    qreal dpr = 0;
    QRect title;
    QRect legend;
    bool operator==(const FrameKey&) const = default;
  };
  enum class Drag { None, Zoom, Scroll };

  // A series changed: schedule one repaint, however many appends follow.
  void SeriesChanged();
  QRectF AutoRange() const;
  Layout ComputeLayout(QSize size, const QRectF& range) const;
  // The panel, title, grid, axes and legend, drawn again only when they change.
  const QImage& Background(const Layout& layout, QSize size, qreal dpr);
  void InvalidateBackground();
  BackgroundKey KeyOf(const Layout& layout, QSize size, qreal dpr) const;
  void DrawFrame(QPainter& painter, const Layout& layout, QSize size) const;
  void DrawGrid(QPainter& painter, const Layout& layout);
  void DrawSeries(QPainter& painter, const Layout& layout, LinePath path, const QImage& background);
  static QImage* DirectTarget(QPainter& painter, QRect plot);
  void DrawAxes(QPainter& painter, const Layout& layout);
  int LabelWidth(const QFontMetrics& fm, const QString& label) const;
  // Draws the label with its top left corner at `at`, laid out once.
  void DrawLabel(QPainter& painter, QPoint at, const QString& label);
  int WidestLabel(const QFontMetrics& fm, const chart::AxisTicks& ticks) const;
  void DrawLegend(QPainter& painter, const Layout& layout) const;
  QPointF ToData(const Layout& layout, QPointF widgetPos) const;

  std::vector<std::unique_ptr<TFastLineSeries>> m_series;
  QString m_title = QStringLiteral("TChart");

  bool m_zoomed = false;
  QRectF m_view;  // the fixed ranges while zoomed

  Drag m_drag = Drag::None;
  QPoint m_dragStart;
  QPoint m_dragNow;
  QRectF m_scrollOrigin;

  bool m_repaintPending = false;
  // The background that the pixels around the plot show on screen: while
  // the axes stay as they are, a paint needs only the plot.
  std::optional<BackgroundKey> m_shownKey;
  QPointer<QWidget> m_watchedWindow;

  // Reused from paint to paint.
  QImage m_frame;
  std::optional<FrameKey> m_frameKey;  // what m_frame shows; none: stale
  QImage m_background;                 // m_frame with the grid and the axes
  std::optional<BackgroundKey> m_backgroundKey;
  QHash<QString, QStaticText> m_labelTexts;
  mutable QHash<QString, int> m_labelWidths;  // text is measured once per font
  QImage m_layer;                             // the plot with the lines
  std::vector<chart::PixelPoint> m_pixels;
  chart::LineReducer m_reducer;  // keeps a paint's columns for all its series
};

}  // namespace capmon
