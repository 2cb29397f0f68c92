// Renders a chart like the form's (five sensor-like series) to a PNG, for a
// look at the chart without running the program:
//   capmon_chart_snapshot [file.png] [points per series] [width height]

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "SensorData.h"
#include "chart/TChart.h"

using capmon::TChart;

int main(int argc, char** argv) {
  // The platform plugin is chosen when QApplication is constructed, so this has to come first; a
  // value already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString path =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/chart.png");
  const long points = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20000;
  // A width without a height is ignored: with three arguments the size stays 590 x 258.
  const QSize size = argc > 4 ? QSize(std::atoi(argv[3]), std::atoi(argv[4])) : QSize(590, 258);
  // Text that is not a number reads as 0, which is refused as a size but accepted as a point
  // count, giving five empty series.
  if (points < 0 || size.width() <= 0 || size.height() <= 0) {
    std::fprintf(stderr, "usage: capmon_chart_snapshot [file.png] [points] [width height]\n");
    return 2;
  }

  const QColor colours[5] = {QColor(0xFF, 0, 0), QColor(0, 0x80, 0), QColor(0xFF, 0xFF, 0),
                             QColor(0, 0, 0xFF), QColor(0xFF, 0xFF, 0xFF)};
  TChart chart;
  chart.resize(size);
  for (int s = 0; s < 5; ++s) {
    auto* series = chart.AddSeries(QStringLiteral("Series%1").arg(s + 1), colours[s]);
    // Fixed seeds 1 to 5 give each series its own noise and touches, repeated on every run.
    SensorTrace trace(kRestLevels[s], static_cast<unsigned>(s + 1));
    for (long i = 0; i < points; ++i) series->AddY(trace.Next());
  }
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  chart.Render(painter, size);
  painter.end();
  // QImage takes the format from the path's suffix, so an unknown suffix also ends here.
  if (!image.save(path)) {
    std::fprintf(stderr, "capmon_chart_snapshot: cannot write %s\n", qPrintable(path));
    return 1;
  }
  return 0;
}
