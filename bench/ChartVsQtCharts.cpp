// The chart's paint against Qt Charts, side by side in one run: the same
// size (590 x 258, the form's chart), the same five sensor traces, painted
// into the same kind of image. Qt Charts is used as it comes: QChartView, one
// QLineSeries per trace, default axes, default settings. Rounds alternate
// between the two so a busy moment of a shared machine hits both; the table
// gives the median time of one paint over the rounds.
//
// Usage: capmon_chart_vs_qtcharts [ROUNDS [DIR]]   (DIR: where to save the
// pictures of both, to look at)

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SensorData.h"
#include "chart/TChart.h"

using capmon::TChart;

namespace {

const QSize kSize(590, 258);
const QColor kColours[5] = {QColor(0xFF, 0, 0), QColor(0, 0x80, 0), QColor(0xFF, 0xFF, 0),
                            QColor(0, 0, 0xFF), QColor(0xFF, 0xFF, 0xFF)};

std::vector<std::vector<double>> Traces(std::size_t points) {
  std::vector<std::vector<double>> traces(5);
  for (std::size_t s = 0; s < 5; ++s) {
    SensorTrace trace(kRestLevels[s], static_cast<unsigned>(s + 1), true);
    for (std::size_t i = 0; i < points; ++i) traces[s].push_back(trace.Next());
  }
  return traces;
}

// Median over rounds of the time of one paint, in microseconds.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

template <class Paint>
double TimeOne(Paint&& paint, int repeats) {
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < repeats; ++i) paint();
  return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / repeats;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const QString pictures = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

  std::printf(
      "| points per series | capmon chart | Qt Charts (QLineSeries) | Qt Charts / capmon |\n");
  std::printf("|---|---|---|---|\n");
  for (const std::size_t points : {std::size_t{1000}, std::size_t{10000}, std::size_t{100000}}) {
    const auto traces = Traces(points);

    TChart ours;
    ours.resize(kSize);
    for (std::size_t s = 0; s < 5; ++s) {
      auto* series = ours.AddSeries(QStringLiteral("Series%1").arg(s + 1), kColours[s]);
      for (const double y : traces[s]) series->AddY(y);
    }

    QChart* chart = new QChart;
    for (std::size_t s = 0; s < 5; ++s) {
      auto* series = new QLineSeries;
      series->setName(QStringLiteral("Series%1").arg(s + 1));
      series->setColor(kColours[s]);
      QList<QPointF> pts;
      pts.reserve(static_cast<qsizetype>(points));
      for (std::size_t i = 0; i < points; ++i)
        pts.append(QPointF(static_cast<double>(i), traces[s][i]));
      series->replace(pts);
      chart->addSeries(series);
    }
    chart->createDefaultAxes();
    chart->setTitle(QStringLiteral("TChart"));
    QChartView view(chart);
    view.resize(kSize);
    // Shown (offscreen) so that the view lays the chart out at its size.
    view.show();
    QCoreApplication::processEvents();

    QImage image(kSize, QImage::Format_RGB32);
    auto paintOurs = [&] {
      QPainter painter(&image);
      ours.Render(painter, kSize);
    };
    auto paintQt = [&] {
      QPainter painter(&image);
      view.render(&painter);
    };
    // Warm up both (layouts, glyph caches, the chart's background).
    paintOurs();
    if (!pictures.isEmpty())
      image.save(QStringLiteral("%1/capmon-%2.png").arg(pictures).arg(points));
    image.fill(Qt::white);
    paintQt();
    if (!pictures.isEmpty())
      image.save(QStringLiteral("%1/qtcharts-%2.png").arg(pictures).arg(points));
    const int oursRepeats = 50;
    const int qtRepeats = points >= 100000 ? 2 : 10;
    std::vector<double> oursUs;
    std::vector<double> qtUs;
    for (int r = 0; r < rounds; ++r) {
      oursUs.push_back(TimeOne(paintOurs, oursRepeats));
      qtUs.push_back(TimeOne(paintQt, qtRepeats));
    }
    const double a = Median(oursUs);
    const double b = Median(qtUs);
    std::printf("| %zu | %.0f us | %.0f us | %.0fx |\n", points, a, b, b / a);
    std::fflush(stdout);
  }
  return 0;
}
