// One report on the window's side, from the message to the five points: the
// hook's dispatch, the handler, Read, the decoder and five appends to a
// shown chart (the memo's line is counted, not stored). What a report that
// arrives between two frames costs there.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <array>
#include <cstring>

#include "SilentBoard.h"
#include "chart/TChart.h"
#include "device/DeviceEventHandler.h"
#include "platform/ApplicationWindow.h"
#include "platform/Messages.h"

namespace {

using namespace capmon;

// Hands out reports with a running counter and moving channels.
class Board : public test::SilentBoard {
 public:
  LongBool Read(DeviceHandle, std::uint8_t* buffer, std::uint32_t size) override {
    ++m_n;
    std::array<std::uint8_t, 17> r{};
    r[1] = static_cast<std::uint8_t>(m_n >> 8);
    r[2] = static_cast<std::uint8_t>(m_n);
    for (std::size_t c = 0; c < 5; ++c) {
      const auto v = static_cast<std::uint16_t>(30000 + 7 * c + (m_n * (c + 1)) % 500);
      r[3 + 2 * c] = static_cast<std::uint8_t>(v >> 8);
      r[4 + 2 * c] = static_cast<std::uint8_t>(v);
    }
    std::memcpy(buffer, r.data(), std::min<std::size_t>(size, r.size()));
    return kLongTrue;
  }

 private:
  std::uint32_t m_n = 0;
};

class ChartForm : public DeviceForm {
 public:
  explicit ChartForm(TChart& chart) : m_chart(chart) {}
  void SetLabelCaption(DeviceLabel, std::string_view) override {}
  std::string LabelCaption(DeviceLabel) const override { return {}; }
  void AppendMemoLine(std::string_view line) override { bytes += line.size(); }
  void AppendSeriesValue(int index, double y) override { m_chart.Series(index)->AddY(y); }
  void ShowWarning(std::string_view) override {}
  std::span<std::uint8_t, kInputReportSize> InputReportBuffer() override { return buffer; }
  std::array<std::uint8_t, kInputReportSize> buffer{};
  std::size_t bytes = 0;

 private:
  TChart& m_chart;
};

void BM_ReportToPoints(benchmark::State& state) {
  TChart chart;
  chart.resize(590, 258);
  for (int s = 0; s < 5; ++s) chart.AddSeries(QStringLiteral("Series%1").arg(s + 1), Qt::red);
  chart.show();
  QCoreApplication::processEvents();
  Board board;
  ChartForm form(chart);
  DeviceEventHandler handler(board, form);
  for (auto _ : state) {
    TMessage msg{WM_DEVICE_EVENT, HID_DATA_READY, 1, 0};
    benchmark::DoNotOptimize(handler.Handle(msg));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportToPoints)->Unit(benchmark::kNanosecond);

// The same with the queue in front: each report posted as a message to the
// application window, 64 at a time, and dispatched from its queue to the
// hook when Qt's event loop delivers the batch's event.
void BM_PostedReportToPoints(benchmark::State& state) {
  TChart chart;
  chart.resize(590, 258);
  for (int s = 0; s < 5; ++s) chart.AddSeries(QStringLiteral("Series%1").arg(s + 1), Qt::red);
  // Not shown: the loop here would paint it after every batch, with no
  // frames to pace it.
  Board board;
  ChartForm form(chart);
  DeviceEventHandler handler(board, form);
  ApplicationWindow window([] {});
  window.AddHook([&](TMessage& msg) { return handler.Handle(msg); });
  constexpr int kBatch = 64;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      PostMessage(window.Handle(), WM_DEVICE_EVENT, HID_DATA_READY, 1);
    QCoreApplication::sendPostedEvents();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostedReportToPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
