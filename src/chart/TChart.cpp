#include "chart/TChart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "chart/LineRaster.h"

namespace capmon {

using chart::AxisMapping;
using chart::AxisTicks;
using chart::FormatTick;
using chart::LineView;
using chart::NiceTicks;

namespace {

constexpr int kBevel = 1;
constexpr int kOuterMargin = 4;  // inside the bevel
constexpr int kTickLength = 4;
constexpr int kLabelGap = 3;
constexpr int kLegendSymbol = 20;  // length of the line in front of a name
constexpr int kLegendPadding = 5;
constexpr int kLegendGap = 10;     // between plot and legend
constexpr int kMinDragPixels = 4;  // shorter drags are clicks

// What the chart shows before it holds any point.
const QRectF kEmptyRange(0.0, 0.0, 10.0, 10.0);

// A range of zero width (one point, or all values equal) is widened around
// its value so the point sits in the middle of the axis.
void Widen(double& lo, double& hi) {
  if (hi > lo) return;
  const double pad = std::max(1.0, std::abs(lo) * 1e-9);
  lo -= pad;
  hi += pad;
}

QString TickLabel(const AxisTicks& ticks, int k) {
  return QString::fromStdString(FormatTick(ticks.At(k), ticks.decimals));
}

// More labels than an axis ever shows in a session: the cache is emptied
// when it holds this many.
constexpr int kMaxCachedLabels = 4096;

AxisMapping XMapping(const QRectF& range, int pixels) {
  return {range.left(), range.right(), pixels, false};
}
AxisMapping YMapping(const QRectF& range, int pixels) {
  return {range.top(), range.bottom(), pixels, true};
}

bool Usable(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
         std::isfinite(r.height()) && r.width() > 0.0 && r.height() > 0.0;
}

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

TChart::~TChart() = default;

TFastLineSeries* TChart::AddSeries(const QString& name, const QColor& color) {
  m_series.push_back(std::unique_ptr<TFastLineSeries>(new TFastLineSeries(*this, name, color)));
  InvalidateBackground();  // the legend lists it
  SeriesChanged();
  return m_series.back().get();
}

TFastLineSeries* TChart::Series(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_series.size()) {
    throw std::out_of_range("TChart::Series: index out of range");
  }
  return m_series[static_cast<std::size_t>(index)].get();
}

int TChart::SeriesCount() const { return static_cast<int>(m_series.size()); }

void TChart::SetTitle(const QString& title) {
  m_title = title;
  InvalidateBackground();
  update();
}

void TChart::InvalidateBackground() {
  m_frameKey.reset();
  m_backgroundKey.reset();
  m_shownKey.reset();
}

TChart::BackgroundKey TChart::KeyOf(const Layout& layout, QSize size, qreal dpr) const {
  return {size,          dpr,           layout.plot,        layout.legend,
          layout.xTicks, layout.yTicks, layout.xTickPixels, layout.yTickPixels};
}

void TChart::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
      m_labelWidths.clear();
      m_labelTexts.clear();
      [[fallthrough]];
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      InvalidateBackground();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

int TChart::LabelWidth(const QFontMetrics& fm, const QString& label) const {
  // Measuring shapes the text; the same few labels come back frame after
  // frame while the axes grow.
  const auto it = m_labelWidths.constFind(label);
  if (it != m_labelWidths.constEnd()) return *it;
  if (m_labelWidths.size() >= kMaxCachedLabels) m_labelWidths.clear();
  const int width = fm.horizontalAdvance(label);
  m_labelWidths.insert(label, width);
  return width;
}

void TChart::DrawLabel(QPainter& painter, QPoint at, const QString& label) {
  auto it = m_labelTexts.find(label);
  if (it == m_labelTexts.end()) {
    if (m_labelTexts.size() >= kMaxCachedLabels) m_labelTexts.clear();
    QStaticText text(label);
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), font());
    it = m_labelTexts.insert(label, text);
  }
  painter.drawStaticText(at, *it);
}

int TChart::WidestLabel(const QFontMetrics& fm, const AxisTicks& ticks) const {
  int widest = 0;
  for (int k = 0; k < ticks.count; ++k)
    widest = std::max(widest, LabelWidth(fm, TickLabel(ticks, k)));
  return widest;
}

void TChart::SeriesChanged() {
  // update() itself only posts; the flag spares its bookkeeping on every one
  // of thousands of appends between two paints.
  if (m_repaintPending) return;
  m_repaintPending = true;
  // While the axes stay, only the plot changes; before the window paints,
  // eventFilter checks whether they moved.
  if (m_shownKey) {
    update(m_shownKey->plot);
  } else {
    update();
  }
}

void TChart::showEvent(QShowEvent* event) {
  QWidget* top = window();
  if (top != m_watchedWindow) {
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);  // also when the chart is a window itself
  }
  QWidget::showEvent(event);
}

bool TChart::eventFilter(QObject* watched, QEvent* event) {
  // The window is about to paint: if the appends moved the axes, the whole
  // chart has to be painted, not only its plot.
  if (watched == m_watchedWindow && event->type() == QEvent::UpdateRequest && m_repaintPending &&
      m_shownKey) {
    const Layout layout = ComputeLayout(size(), VisibleRange());
    if (KeyOf(layout, size(), devicePixelRatioF()) != *m_shownKey) update();
  }
  return QWidget::eventFilter(watched, event);
}

QRectF TChart::AutoRange() const {
  bool any = false;
  double xHi = 0.0;
  bool anyFinite = false;
  double yLo = 0.0;
  double yHi = 0.0;
  for (const auto& s : m_series) {
    const std::size_t n = s->Count();
    if (n == 0) continue;
    xHi = any ? std::max(xHi, static_cast<double>(n - 1)) : static_cast<double>(n - 1);
    any = true;
    if (const auto mm = s->Store().FiniteMinMax()) {
      yLo = anyFinite ? std::min(yLo, mm->min) : mm->min;
      yHi = anyFinite ? std::max(yHi, mm->max) : mm->max;
      anyFinite = true;
    }
  }
  if (!any) return kEmptyRange;
  double xLo = 0.0;
  Widen(xLo, xHi);
  if (!anyFinite) {
    yLo = kEmptyRange.top();
    yHi = kEmptyRange.bottom();
  }
  Widen(yLo, yHi);
  if (!std::isfinite(yHi - yLo)) {  // e.g. -1e308 .. 1e308: halve the span's ends
    yLo /= 2.0;
    yHi /= 2.0;
  }
  return {xLo, yLo, xHi - xLo, yHi - yLo};
}

QRectF TChart::VisibleRange() const { return m_zoomed ? m_view : AutoRange(); }

void TChart::ZoomTo(const QRectF& dataRect) {
  const QRectF r = dataRect.normalized();
  if (!Usable(r)) return;
  m_view = r;
  m_zoomed = true;
  update();
}

void TChart::UndoZoom() {
  m_zoomed = false;
  update();
}

QRect TChart::PlotRect() const { return ComputeLayout(size(), VisibleRange()).plot; }

TChart::Layout TChart::ComputeLayout(QSize size, const QRectF& range) const {
  Layout layout;
  layout.range = range;
  const QFontMetrics fm(font());
  const int w = std::max(size.width(), 1);
  const int h = std::max(size.height(), 1);
  const int inner = kBevel + kOuterMargin;

  layout.title = QRect(0, inner, w, fm.height());

  int legendWidth = 0;
  int legendHeight = 0;
  if (!m_series.empty()) {
    int widestName = 0;
    for (const auto& s : m_series) widestName = std::max(widestName, LabelWidth(fm, s->Name()));
    legendWidth = 2 * kLegendPadding + kLegendSymbol + kLabelGap + widestName;
    legendHeight = 2 * kLegendPadding + static_cast<int>(m_series.size()) * fm.height();
  }

  const int top = layout.title.bottom() + 1 + fm.height() / 2;
  const int bottom = h - inner - fm.height() - kTickLength - kLabelGap;
  const int plotHeight = std::max(1, bottom - top);
  layout.yTicks =
      NiceTicks(range.top(), range.bottom(), std::max(2, plotHeight / (2 * fm.height())));

  const int left = inner + WidestLabel(fm, layout.yTicks) + kLabelGap + kTickLength;
  // Room on the right for half of the last X label.
  const int halfLabel = LabelWidth(fm, QStringLiteral("00000")) / 2;
  const int right = legendWidth > 0 ? w - inner - legendWidth - kLegendGap : w - inner - halfLabel;
  const int plotWidth = std::max(1, right - left);

  // X labels get at least their own width plus a gap; a first guess at the
  // count fixes the label width, which fixes the count.
  layout.xTicks = NiceTicks(range.left(), range.right(), std::max(2, plotWidth / 60));
  const int widest = WidestLabel(fm, layout.xTicks) + 2 * LabelWidth(fm, QStringLiteral("0"));
  if (widest > 0 && layout.xTicks.count > 1 && widest * layout.xTicks.count > plotWidth) {
    layout.xTicks = NiceTicks(range.left(), range.right(), std::max(1, plotWidth / widest));
  }

  layout.plot = QRect(left, top, plotWidth, plotHeight);
  if (legendWidth > 0) {
    const int legendTop = std::max(top, top + (plotHeight - legendHeight) / 2);
    layout.legend = QRect(w - inner - legendWidth, legendTop, legendWidth, legendHeight);
  }
  const AxisMapping x = XMapping(range, plotWidth);
  const AxisMapping y = YMapping(range, plotHeight);
  layout.xTickPixels.resize(static_cast<std::size_t>(layout.xTicks.count));
  for (int k = 0; k < layout.xTicks.count; ++k)
    layout.xTickPixels[static_cast<std::size_t>(k)] = left + x.ToPixel(layout.xTicks.At(k));
  layout.yTickPixels.resize(static_cast<std::size_t>(layout.yTicks.count));
  for (int k = 0; k < layout.yTicks.count; ++k)
    layout.yTickPixels[static_cast<std::size_t>(k)] = top + y.ToPixel(layout.yTicks.At(k));
  return layout;
}

void TChart::Render(QPainter& painter, QSize size, LinePath path) {
  const Layout layout = ComputeLayout(size, VisibleRange());
  const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  const QImage& background = Background(layout, size, dpr);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The background around the plot, then the plot: each pixel is copied once.
  const QRect& plot = layout.plot;
  const int w = size.width();
  const int h = size.height();
  const QRect around[] = {{0, 0, w, plot.top()},
                          {0, plot.bottom() + 1, w, h - plot.bottom() - 1},
                          {0, plot.top(), plot.left(), plot.height()},
                          {plot.right() + 1, plot.top(), w - plot.right() - 1, plot.height()}};
  for (const QRect& r : around) {
    if (r.isEmpty()) continue;
    painter.drawImage(QRectF(r), background,
                      QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
  }
  DrawSeries(painter, layout, path, background);
  painter.restore();
}

const QImage& TChart::Background(const Layout& layout, QSize size, qreal dpr) {
  // Measured (bench/README.md): the panel, the texts and the dotted grid were
  // most of a paint's cost. While only the series change, a paint copies this
  // picture; while the axes move, only they are drawn again, onto a copy of
  // the panel, title and legend.
  const QSize device(std::max(1, static_cast<int>(std::lround(size.width() * dpr))),
                     std::max(1, static_cast<int>(std::lround(size.height() * dpr))));
  FrameKey frameKey{size, dpr, layout.title, layout.legend};
  if (m_frameKey != frameKey) {
    if (m_frame.size() != device) m_frame = QImage(device, QImage::Format_RGB32);
    m_frame.setDevicePixelRatio(dpr);
    QPainter painter(&m_frame);
    DrawFrame(painter, layout, size);
    painter.end();
    m_frameKey = frameKey;
    m_backgroundKey.reset();
  }
  BackgroundKey key = KeyOf(layout, size, dpr);
  if (m_backgroundKey == key) return m_background;
  if (m_background.size() != device) m_background = QImage(device, QImage::Format_RGB32);
  std::memcpy(m_background.bits(), m_frame.constBits(),
              static_cast<std::size_t>(m_frame.sizeInBytes()));
  m_background.setDevicePixelRatio(dpr);
  QPainter painter(&m_background);
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawGrid(painter, layout);
  // Axes and legend lie outside the plot, so no series pixel covers them.
  DrawAxes(painter, layout);
  painter.end();
  m_backgroundKey = std::move(key);
  return m_background;
}

void TChart::DrawFrame(QPainter& painter, const Layout& layout, QSize size) const {
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QRect whole(QPoint(0, 0), size);

  // Panel: button face with a raised bevel.
  painter.fillRect(whole, palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(whole.topLeft(), whole.topRight());
  painter.drawLine(whole.topLeft(), whole.bottomLeft());
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(whole.bottomLeft(), whole.bottomRight());
  painter.drawLine(whole.topRight(), whole.bottomRight());

  painter.setFont(font());
  painter.setPen(QColor(0, 0, 255));
  painter.drawText(layout.title, Qt::AlignHCenter | Qt::AlignVCenter, m_title);
  DrawLegend(painter, layout);
}

void TChart::DrawGrid(QPainter& painter, const Layout& layout) {
  // The back wall is not filled, the panel shows through it; the series are
  // drawn over the grid.
  const QRect& plot = layout.plot;
  painter.setPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
  for (const int px : layout.xTickPixels) {
    if (px >= plot.left() && px <= plot.right())
      painter.drawLine(px, plot.top(), px, plot.bottom());
  }
  for (const int py : layout.yTickPixels) {
    if (py >= plot.top() && py <= plot.bottom())
      painter.drawLine(plot.left(), py, plot.right(), py);
  }
}

void TChart::DrawSeries(QPainter& painter, const Layout& layout, LinePath path,
                        const QImage& background) {
  // The series are drawn onto a copy of the background's plot (in device
  // pixels), then put in place in one opaque blit.
  const qreal dpr = background.devicePixelRatio();
  const QSize device(std::max(1, static_cast<int>(std::lround(layout.plot.width() * dpr))),
                     std::max(1, static_cast<int>(std::lround(layout.plot.height() * dpr))));
  const QPoint origin(static_cast<int>(std::lround(layout.plot.left() * dpr)),
                      static_cast<int>(std::lround(layout.plot.top() * dpr)));
  const QRect from = QRect(origin, device).intersected(background.rect());
  // Where the lines are drawn: straight into the picture the painter paints
  // (the window's backing store) when that can be done exactly, else into a
  // layer of our own that is then drawn in one opaque blit.
  QImage* target = nullptr;
  QPoint at;  // the plot's top-left in the target
  if (QImage* direct = DirectTarget(painter, QRect(layout.plot.topLeft(), device))) {
    target = direct;
    const QTransform t = painter.deviceTransform();
    at = layout.plot.topLeft() + QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  } else {
    if (m_layer.size() != device) m_layer = QImage(device, QImage::Format_RGB32);
    m_layer.setDevicePixelRatio(1.0);
    if (from.size() != device) m_layer.fill(palette().color(QPalette::Button));
    target = &m_layer;
  }
  const std::ptrdiff_t stride = target->bytesPerLine() / 4;
  std::uint32_t* plotBits =
      reinterpret_cast<std::uint32_t*>(target->bits()) + at.y() * stride + at.x();
  const std::size_t rowBytes = static_cast<std::size_t>(from.width()) * 4;
  for (int row = 0; row < from.height(); ++row) {
    std::memcpy(
        plotBits + (row + from.top() - origin.y()) * stride + (from.left() - origin.x()),
        background.constScanLine(from.top() + row) + static_cast<std::size_t>(from.left()) * 4,
        rowBytes);
  }

  const LineView view{XMapping(layout.range, device.width()),
                      YMapping(layout.range, device.height()), device.width(), device.height()};
  const capmon::chart::PixelGrid grid{plotBits, device.width(), device.height(), stride};
  for (const auto& s : m_series) {
    if (s->Count() == 0) continue;
    if (path == LinePath::Reduced) {
      m_reducer.Reduce(s->Store(), view, m_pixels);
    } else {
      capmon::chart::FullPolyline(s->Store(), view, m_pixels);
    }
    // Later series cover earlier ones, as with an opaque pen.
    capmon::chart::DrawPolyline(grid, m_pixels.data(), m_pixels.size(),
                                qPremultiply(s->Color().rgba()));
  }
  if (target != &m_layer) return;
  m_layer.setDevicePixelRatio(dpr);
  painter.drawImage(layout.plot.topLeft(), m_layer);
}

QImage* TChart::DirectTarget(QPainter& painter, QRect plot) {
  // Drawing into the painter's own picture saves copying the plot once more
  // and Qt's blit of it (bench/README.md: what each layer buys). Only where
  // the result is the same pixels: a raster picture of 32-bit opaque-capable
  // pixels, not shared (writing to a shared one would copy it away from the
  // painter), a whole-pixel shift, and the plot inside what may be painted.
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster || painter.hasClipping())
    return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (image->format() != QImage::Format_RGB32 &&
      image->format() != QImage::Format_ARGB32_Premultiplied)
    return nullptr;
  if (!image->isDetached() || image->devicePixelRatio() != 1.0) return nullptr;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
      t.dy() != std::floor(t.dy()))
    return nullptr;
  const QRect placed = plot.translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  if (!image->rect().contains(placed)) return nullptr;
  const QRegion allowed = engine->systemClip();
  if (!allowed.isEmpty() && (QRegion(placed) - allowed).isEmpty() == false) return nullptr;
  return image;
}

void TChart::DrawAxes(QPainter& painter, const Layout& layout) {
  const QRect& plot = layout.plot;
  const QFontMetrics fm(font());

  // The wall's frame, just outside the plot so no series pixel is covered.
  painter.setFont(font());
  painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
  painter.drawRect(plot.adjusted(-1, -1, 0, 0));

  const int axisY = plot.bottom() + 1;
  const int axisX = plot.left() - 1;
  for (int k = 0; k < layout.xTicks.count; ++k) {
    const int px = layout.xTickPixels[static_cast<std::size_t>(k)];
    if (px < plot.left() || px > plot.right()) continue;
    painter.drawLine(px, axisY, px, axisY + kTickLength);
    const QString label = TickLabel(layout.xTicks, k);
    const int width = LabelWidth(fm, label);
    DrawLabel(painter, QPoint(px - width / 2, axisY + kTickLength + 1), label);
  }
  for (int k = 0; k < layout.yTicks.count; ++k) {
    const int py = layout.yTickPixels[static_cast<std::size_t>(k)];
    if (py < plot.top() || py > plot.bottom()) continue;
    painter.drawLine(axisX - kTickLength, py, axisX, py);
    const QString label = TickLabel(layout.yTicks, k);
    const int right = axisX - kTickLength - kLabelGap;
    DrawLabel(painter, QPoint(right - LabelWidth(fm, label), py - fm.height() / 2), label);
  }
}

void TChart::DrawLegend(QPainter& painter, const Layout& layout) const {
  if (layout.legend.isEmpty()) return;
  const QFontMetrics fm(font());
  painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(layout.legend.adjusted(0, 0, -1, -1));
  int rowTop = layout.legend.top() + kLegendPadding;
  for (const auto& s : m_series) {
    const int mid = rowTop + fm.height() / 2;
    const int x0 = layout.legend.left() + kLegendPadding;
    // A short bar in the line's colour; the outline keeps yellow and white
    // readable on the light panel.
    painter.setPen(QPen(palette().color(QPalette::Dark), 0));
    painter.setBrush(s->Color());
    painter.drawRect(x0, mid - 2, kLegendSymbol - 1, 4);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect text(x0 + kLegendSymbol + kLabelGap, rowTop,
                     layout.legend.right() - kLegendPadding - (x0 + kLegendSymbol + kLabelGap) + 1,
                     fm.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, s->Name());
    rowTop += fm.height();
  }
}

void TChart::paintEvent(QPaintEvent* event) {
  m_repaintPending = false;
  QPainter painter(this);
  Render(painter, size());
  if ((QRegion(rect()) - event->region()).isEmpty()) {
    m_shownKey = m_backgroundKey;
  } else if (m_shownKey != m_backgroundKey) {
    // Only the plot was asked for, but the axes moved meanwhile.
    update();
  }
  if (m_drag == Drag::Zoom) {
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(m_dragStart, m_dragNow).normalized());
  }
}

QPointF TChart::ToData(const Layout& layout, QPointF widgetPos) const {
  const AxisMapping x = XMapping(layout.range, layout.plot.width());
  const AxisMapping y = YMapping(layout.range, layout.plot.height());
  return {x.ToValue(widgetPos.x() - layout.plot.left()),
          y.ToValue(widgetPos.y() - layout.plot.top())};
}

void TChart::mousePressEvent(QMouseEvent* event) {
  if (m_drag != Drag::None) return;
  const QPoint pos = event->position().toPoint();
  if (!PlotRect().contains(pos)) return;
  if (event->button() == Qt::LeftButton) {
    m_drag = Drag::Zoom;
  } else if (event->button() == Qt::RightButton) {
    m_drag = Drag::Scroll;
    m_scrollOrigin = VisibleRange();
  } else {
    return;
  }
  m_dragStart = m_dragNow = pos;
  event->accept();
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
  if (m_drag == Drag::None) return;
  const QRect plot = PlotRect();
  m_dragNow = event->position().toPoint();
  if (m_drag == Drag::Zoom) {
    m_dragNow.setX(std::clamp(m_dragNow.x(), plot.left(), plot.right()));
    m_dragNow.setY(std::clamp(m_dragNow.y(), plot.top(), plot.bottom()));
    update();
    return;
  }
  // Scroll: the content follows the mouse, both axes at once.
  const Layout layout = ComputeLayout(size(), m_scrollOrigin);
  const QPointF from = ToData(layout, m_dragStart);
  const QPointF to = ToData(layout, m_dragNow);
  const QRectF moved = m_scrollOrigin.translated(from - to);
  if (m_dragNow != m_dragStart && Usable(moved)) {
    m_view = moved;
    m_zoomed = true;
    update();
  }
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
  if (m_drag == Drag::Scroll && event->button() == Qt::RightButton) {
    m_drag = Drag::None;
    return;
  }
  if (m_drag != Drag::Zoom || event->button() != Qt::LeftButton) return;
  m_drag = Drag::None;
  const QPoint end = m_dragNow;
  const int dx = end.x() - m_dragStart.x();
  const int dy = end.y() - m_dragStart.y();
  update();
  if (std::abs(dx) < kMinDragPixels && std::abs(dy) < kMinDragPixels) return;
  if (dx < 0 || dy < 0) {
    // Dragging up or to the left takes the zoom back.
    UndoZoom();
    return;
  }
  const Layout layout = ComputeLayout(size(), VisibleRange());
  const QPointF a = ToData(layout, m_dragStart);
  const QPointF b = ToData(layout, end);
  ZoomTo(QRectF(QPointF(a.x(), b.y()), QPointF(b.x(), a.y())));
}

}  // namespace capmon
