#pragma once

// One line series of a TChart: a name, a colour and its points. X is always
// the number of points held before the append, so only Y is stored.

#include <QColor>
#include <QString>
#include <cstddef>

#include "chart/SeriesStore.h"

namespace capmon {

class TChart;

class TFastLineSeries {
 public:
  TFastLineSeries(const TFastLineSeries&) = delete;
  TFastLineSeries& operator=(const TFastLineSeries&) = delete;
  ~TFastLineSeries() = default;

  QString Name() const { return m_name; }
  QColor Color() const { return m_color; }

  // Appends the point (Count(), y). Only marks the chart for repainting: all
  // the points that arrive before the next paint are drawn by that paint.
  void AddY(double y);
  // Removes every point; the next AddY gets X = 0. Marks the chart too.
  void Clear();

  std::size_t Count() const { return m_store.Count(); }
  // Throws std::out_of_range when i >= Count().
  double YValue(std::size_t i) const;

  const chart::SeriesStore& Store() const { return m_store; }

 private:
  friend class TChart;
  TFastLineSeries(TChart& chart, QString name, QColor color);

  TChart& m_chart;
  QString m_name;
  QColor m_color;
  chart::SeriesStore m_store;
};

}  // namespace capmon
