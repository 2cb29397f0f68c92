// Paint cost of the chart as the number of points grows, its two parts (the
// reduction and the rasteriser) on their own, and the cost of one report's
// appends. A paint's work follows the plot's width, not the number of
// points; what still grows from 10^3 to 10^7 is the ink (dense sensor traces
// fill bands) and the reads scattered over a store far larger than the caches.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "SensorData.h"
#include "chart/LineRaster.h"
#include "chart/TChart.h"

using capmon::TChart;
using capmon::TFastLineSeries;

namespace {

const QColor kColours[5] = {QColor(0xFF, 0, 0), QColor(0, 0x80, 0), QColor(0xFF, 0xFF, 0),
                            QColor(0, 0, 0xFF), QColor(0xFF, 0xFF, 0xFF)};

enum class Data { Touches, Resting };

// Charts are expensive to fill at 10^7 points per series: build each once.
TChart& ChartWith(std::size_t points, Data data = Data::Touches) {
  static std::map<std::pair<std::size_t, Data>, std::unique_ptr<TChart>> charts;
  auto& chart = charts[{points, data}];
  if (!chart) {
    chart = std::make_unique<TChart>();
    chart->resize(590, 258);
    for (int s = 0; s < 5; ++s) {
      auto* series = chart->AddSeries(QStringLiteral("Series%1").arg(s + 1), kColours[s]);
      SensorTrace trace(kRestLevels[s], static_cast<unsigned>(s + 1), data == Data::Touches);
      for (std::size_t i = 0; i < points; ++i) series->AddY(trace.Next());
    }
  }
  return *chart;
}

void Paint(benchmark::State& state, TChart::LinePath path, Data data = Data::Touches) {
  TChart& chart = ChartWith(static_cast<std::size_t>(state.range(0)), data);
  const QSize size(590, 258);
  QImage image(size, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    chart.Render(painter, size, path);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points_per_series"] = static_cast<double>(state.range(0));
}

// Five sensors with touches: the more points, the more of the plot is ink
// (at 10^7 the bands fill it), and the rasteriser's share grows with that.
void BM_Paint(benchmark::State& state) { Paint(state, TChart::LinePath::Reduced); }
BENCHMARK(BM_Paint)->Arg(1000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// Five resting sensors (noise and drift): about as much ink at every size,
// so this shows the reduction's own scaling.
void BM_PaintResting(benchmark::State& state) {
  Paint(state, TChart::LinePath::Reduced, Data::Resting);
}
BENCHMARK(BM_PaintResting)->Arg(1000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// Drawing every point, for comparison (10^7 would take seconds per frame).
void BM_PaintEveryPoint(benchmark::State& state) { Paint(state, TChart::LinePath::EveryPoint); }
BENCHMARK(BM_PaintEveryPoint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A frame of a live window at 8,000 reports/s and 60 frames/s: 133 new points
// per series, then a paint. The axes grow with every frame, so this includes
// the background's redraws when a tick moves by a pixel (often at 10^3
// points, seldom at 10^6).
void BM_PaintStreaming(benchmark::State& state) {
  const auto points = static_cast<std::size_t>(state.range(0));
  TChart chart;
  chart.resize(590, 258);
  std::vector<SensorTrace> traces;
  TFastLineSeries* series[5];
  for (int s = 0; s < 5; ++s) {
    series[s] = chart.AddSeries(QStringLiteral("Series%1").arg(s + 1), kColours[s]);
    traces.emplace_back(kRestLevels[s], static_cast<unsigned>(s + 1), true);
    for (std::size_t i = 0; i < points; ++i) series[s]->AddY(traces.back().Next());
  }
  // Made beforehand: the trace's arithmetic would cost more than the appends.
  constexpr std::size_t kPerFrame = 133;
  std::vector<double> next[5];
  for (std::size_t s = 0; s < 5; ++s) {
    for (std::size_t i = 0; i < kPerFrame * 4096; ++i) next[s].push_back(traces[s].Next());
  }
  std::size_t at = 0;
  const QSize size(590, 258);
  QImage image(size, QImage::Format_RGB32);
  for (auto _ : state) {
    for (std::size_t s = 0; s < 5; ++s) {
      for (std::size_t i = 0; i < kPerFrame; ++i) series[s]->AddY(next[s][at + i]);
    }
    at = (at + kPerFrame) % next[0].size();
    QPainter painter(&image);
    chart.Render(painter, size);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintStreaming)->Arg(1000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// The plot of a 590 x 258 chart, as the reduction and the rasteriser see it.
constexpr int kPlotWidth = 507;
constexpr int kPlotHeight = 206;

capmon::chart::LineView PlotView(TChart& chart) {
  const QRectF range = chart.VisibleRange();
  return {capmon::chart::AxisMapping(range.left(), range.right(), kPlotWidth, false),
          capmon::chart::AxisMapping(range.top(), range.bottom(), kPlotHeight, true), kPlotWidth,
          kPlotHeight};
}

// One frame's reduction, as a paint does it: one reducer for the five series,
// made anew so that each frame finds its columns again.
void ReduceAll(TChart& chart, const capmon::chart::LineView& view,
               std::vector<capmon::chart::PixelPoint>& out) {
  capmon::chart::LineReducer reducer;
  for (int s = 0; s < 5; ++s) {
    reducer.Reduce(chart.Series(s)->Store(), view, out);
    benchmark::DoNotOptimize(out.data());
  }
}

// The reduction alone, per series: what the pyramid queries cost.
void BM_Reduce(benchmark::State& state) {
  TChart& chart = ChartWith(static_cast<std::size_t>(state.range(0)));
  const capmon::chart::LineView view = PlotView(chart);
  std::vector<capmon::chart::PixelPoint> out;
  for (auto _ : state) {
    ReduceAll(chart, view, out);
  }
  state.counters["points_out"] = static_cast<double>(out.size());
}
BENCHMARK(BM_Reduce)->Arg(1000)->Arg(30000)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(
    benchmark::kMicrosecond);

// The same with the caches holding other things first, as after the rest of
// a paint and whatever ran between two paints: at millions of points nearly
// every read of the store then waits on memory.
void BM_ReduceCold(benchmark::State& state) {
  TChart& chart = ChartWith(static_cast<std::size_t>(state.range(0)));
  const capmon::chart::LineView view = PlotView(chart);
  std::vector<capmon::chart::PixelPoint> out;
  std::vector<std::uint64_t> other(std::size_t{32} << 17);  // 32 MiB, past any cache here
  std::uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& word : other) word += seed;
    ++seed;
    benchmark::DoNotOptimize(other.data());
    state.ResumeTiming();
    ReduceAll(chart, view, out);
  }
}
BENCHMARK(BM_ReduceCold)
    ->Arg(1000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMicrosecond);

// The rasteriser alone: the five reduced polylines drawn into a cleared
// layer of the plot's size; the pixels it sets are the ink of the picture.
void BM_Draw(benchmark::State& state) {
  TChart& chart = ChartWith(static_cast<std::size_t>(state.range(0)));
  const int width = kPlotWidth;
  const int height = kPlotHeight;
  const capmon::chart::LineView view = PlotView(chart);
  std::vector<std::vector<capmon::chart::PixelPoint>> lines(5);
  for (int s = 0; s < 5; ++s) {
    capmon::chart::ReducedPolyline(chart.Series(s)->Store(), view,
                                   lines[static_cast<std::size_t>(s)]);
  }
  QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
  const capmon::chart::PixelGrid grid{reinterpret_cast<std::uint32_t*>(layer.bits()), width, height,
                                      layer.bytesPerLine() / 4};
  for (auto _ : state) {
    layer.fill(Qt::transparent);
    for (std::size_t s = 0; s < 5; ++s) {
      capmon::chart::DrawPolyline(grid, lines[s].data(), lines[s].size(),
                                  0xFF000000u + static_cast<std::uint32_t>(s));
    }
    benchmark::DoNotOptimize(layer.constBits());
  }
  int ink = 0;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(layer.constScanLine(y));
    for (int x = 0; x < width; ++x) ink += row[x] != 0 ? 1 : 0;
  }
  state.counters["ink_pixels"] = ink;
}
BENCHMARK(BM_Draw)->Arg(1000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// One report: five appends, on a shown chart that already holds the given
// number of points per series.
void BM_AppendReport(benchmark::State& state) {
  TChart chart;
  chart.resize(590, 258);
  TFastLineSeries* series[5];
  for (int s = 0; s < 5; ++s)
    series[s] = chart.AddSeries(QStringLiteral("Series%1").arg(s + 1), kColours[s]);
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    for (auto* s : series) s->AddY(static_cast<double>(i % 65536));
  }
  chart.show();
  QCoreApplication::processEvents();
  double y = 0.0;
  for (auto _ : state) {
    for (auto* s : series) s->AddY(y);
    y = y < 65535.0 ? y + 1.0 : 0.0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendReport)->Arg(1000)->Arg(10000000)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
