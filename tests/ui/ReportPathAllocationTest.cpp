// A report that arrives between two frames costs bookkeeping only: from the
// message to the five points, nothing allocates once the window is running.
// This binary counts every operator new of the test's thread.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <array>
#include <cstring>

#include "CountingAllocator.h"
#include "SilentBoard.h"
#include "device/DeviceEventHandler.h"
#include "platform/Application.h"
#include "platform/ApplicationWindow.h"
#include "ui/Unit1.h"

namespace capmon {
namespace {

// Allocations made by `work` on this thread.
template <class Work>
long AllocationsIn(Work&& work) {
  test::g_allocations = 0;
  test::t_counting = test::Counting::Counted;
  work();
  test::t_counting = test::Counting::Default;
  return test::g_allocations.load();
}

// The board, handing out the same report every time, without allocating.
class OneReportBoard : public test::SilentBoard {
 public:
  LongBool Read(DeviceHandle, std::uint8_t* buffer, std::uint32_t size) override {
    ++m_counter;
    m_report[1] = static_cast<std::uint8_t>(m_counter >> 8);
    m_report[2] = static_cast<std::uint8_t>(m_counter);
    std::memcpy(buffer, m_report.data(), std::min<std::size_t>(size, m_report.size()));
    return kLongTrue;
  }

 private:
  std::array<std::uint8_t, 17> m_report{0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  std::uint16_t m_counter = 0;
};

// A form that only sums what it is given.
class SummingForm : public DeviceForm {
 public:
  void SetLabelCaption(DeviceLabel, std::string_view) override {}
  std::string LabelCaption(DeviceLabel) const override { return {}; }
  void AppendMemoLine(std::string_view line) override { sum += line.size(); }
  void AppendSeriesValue(int index, double y) override {
    sum += static_cast<std::size_t>(index + y);
  }
  void ShowWarning(std::string_view) override {}
  std::span<std::uint8_t, kInputReportSize> InputReportBuffer() override { return buffer; }
  std::array<std::uint8_t, kInputReportSize> buffer{};
  std::size_t sum = 0;
};

TMessage DataReady() { return {WM_DEVICE_EVENT, HID_DATA_READY, 1, 0}; }

TEST(ReportPath, HandlerAndDecoderAllocateNothing) {
  OneReportBoard board;
  SummingForm form;
  DeviceEventHandler handler(board, form);
  const long allocations = AllocationsIn([&] {
    for (int i = 0; i < 10000; ++i) {
      TMessage msg = DataReady();
      handler.Handle(msg);
    }
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(form.sum, 0u);
}

// Posted as the libraries post: the messages wait in the window's ring, and
// a batch costs its Qt events (one, and one kept pending for a nested loop)
// whatever its size.
TEST(ReportPath, PostingAllocatesPerBatchNotPerMessage) {
  OneReportBoard board;
  SummingForm form;
  DeviceEventHandler handler(board, form);
  ApplicationWindow window([] {});
  window.AddHook([&](TMessage& msg) { return handler.Handle(msg); });
  constexpr int kBatch = 64;
  auto batches = [&](int n) {
    for (int b = 0; b < n; ++b) {
      for (int i = 0; i < kBatch; ++i)
        PostMessage(window.Handle(), WM_DEVICE_EVENT, HID_DATA_READY, 1);
      QCoreApplication::sendPostedEvents(&window);
    }
  };
  batches(10);  // the ring's first block
  constexpr int kBatches = 1000;
  const long allocations = AllocationsIn([&] { batches(kBatches); });
  EXPECT_LE(allocations, 2 * kBatches) << allocations << " allocations";
  EXPECT_GT(form.sum, 0u);
}

TEST(ReportPath, FormAppendsAllocateOnlyWhenStorageGrows) {
  OneReportBoard board;
  TForm1 form(board);
  form.SetReportLog(nullptr);  // the memo's storage is measured on its own
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto reports = [&](int n) {
    for (int i = 0; i < n; ++i) {
      TMessage msg = DataReady();
      form.HidEventHook(msg);
    }
  };
  reports(100000);  // the stores' first blocks
  QCoreApplication::processEvents();
  constexpr int kReports = 200000;
  const long allocations = AllocationsIn([&] { reports(kReports); });
  // Storage grows by whole blocks; a repaint is asked for once.
  EXPECT_LT(allocations * 1000, kReports) << allocations << " allocations";
  EXPECT_EQ(form.Series1->Count(), 300000u);
}

}  // namespace
}  // namespace capmon
