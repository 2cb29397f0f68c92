/*
 * Passes point changes to the store, then notifies the chart, which is held by reference and so
 * must outlive the series.
 */
#include "chart/TFastLineSeries.h"

#include <stdexcept>
#include <utility>

#include "chart/TChart.h"

namespace capmon {

TFastLineSeries::TFastLineSeries(TChart& chart, QString name, QColor color)
    : m_chart(chart), m_name(std::move(name)), m_color(color) {}

void TFastLineSeries::AddY(double y) {
  m_store.Append(y);
  m_chart.SeriesChanged();
}

void TFastLineSeries::Clear() {
  m_store.Clear();
  m_chart.SeriesChanged();
}

double TFastLineSeries::YValue(std::size_t i) const {
  // The index is unsigned, so one comparison suffices: with 3 points, 2 is the last accepted.
  if (i >= m_store.Count()) throw std::out_of_range("TFastLineSeries::YValue: index out of range");
  return m_store.Y(i);
}

}  // namespace capmon
