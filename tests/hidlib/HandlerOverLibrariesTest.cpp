// The device link driven by each of the libraries it runs on: the real one
// on umockdev's devices (run under umockdev-wrapper) and the simulated board.
// Posted messages are handed to the handler in order on this thread, as the
// application window would.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "HidEventRecorder.h"
#include "MockHidDevices.h"
#include "RecordingForm.h"
#include "device/BoardIdentity.h"
#include "device/DeviceEventHandler.h"
#include "device/ReportDecoder.h"
#include "hidlib/HidLibrary.h"
#include "hidlib/SimulatedBoard.h"

namespace capmon {
namespace {

using testing::ElementsAre;

constexpr WindowHandle kWindow = 5;

class Dispatcher {
 public:
  Dispatcher(test::HidEventRecorder& posted, DeviceEventHandler& handler)
      : m_posted(posted), m_handler(handler) {}

  // Hands every message posted so far, not yet handled, to the handler.
  void HandlePosted() {
    const auto all = m_posted.All();
    for (; m_next < all.size(); ++m_next) {
      TMessage msg{all[m_next].msg, all[m_next].event, all[m_next].device, 0};
      EXPECT_TRUE(m_handler.Handle(msg));
    }
  }

 private:
  test::HidEventRecorder& m_posted;
  DeviceEventHandler& m_handler;
  std::size_t m_next = 0;
};

std::vector<std::uint8_t> Report(std::uint8_t first) {
  std::vector<std::uint8_t> r(64);
  std::iota(r.begin(), r.end(), first);
  return r;
}

test::MockDevice Board() {
  test::MockDevice board;
  board.port = "1-1";
  board.hidraw = 0;
  board.serial = "GCS-0042";
  board.descriptor = test::UnnumberedDescriptor();
  return board;
}

// The handler over the real library; devices are plugged in before Connect.
class HandlerOverHidLibrary : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(devices.Ready()); }

  void ConnectAndHandle() {
    ASSERT_EQ(library->Connect(kWindow), kLongTrue);
    dispatch.HandlePosted();
  }

  test::MockHidDevices devices;  // outlives the library
  test::HidEventRecorder posted;
  std::unique_ptr<HidLibrary> library = std::make_unique<HidLibrary>(posted.Fn());
  test::RecordingForm form;
  DeviceEventHandler handler{*library, form};
  Dispatcher dispatch{posted, handler};
};

TEST_F(HandlerOverHidLibrary, AttachStringsReportsAndDetachOnUmockdevBoard) {
  const test::MockDevice board = Board();
  test::MockDevice other = board;
  other.port = "1-2";
  other.hidraw = 1;
  other.productId = 0x0124;
  other.product = "Another Sensor";
  devices.Plug(board);
  devices.Plug(other);
  ConnectAndHandle();
  EXPECT_EQ(form.captions,
            (std::array<std::string, 3>{"Glimmerton Cap. Sensor", "GCS-0042", "Glimmerton"}));
  EXPECT_TRUE(form.warnings.empty());

  const DeviceHandle h = library->GetHandle(BOARD_VENDOR_ID, BOARD_PRODUCT_ID);
  std::vector<std::string> expectedLines{"Memo1"};
  for (std::uint8_t i = 0; i < 3; ++i) {
    const auto report = Report(static_cast<std::uint8_t>(0x20 * i + 1));
    devices.Send(board, report);
    ASSERT_TRUE(posted.WaitFor(HID_DATA_READY, h, i + 1u));
    // What the board sent, behind the report id the library puts first.
    std::array<std::uint8_t, kInterpretedReportBytes> withId{};
    std::copy_n(report.begin(), withId.size() - 1, withId.begin() + 1);
    expectedLines.emplace_back(FormatReportLine(withId).View());
  }
  dispatch.HandlePosted();
  EXPECT_EQ(form.memoLines, expectedLines);
  ASSERT_EQ(form.appends.size(), 15u);
  // The last report starts 41 42 43 44: behind the id, bytes 3 and 4 are 43 44.
  EXPECT_EQ(form.appends[10], (test::SeriesAppend{1, 0x43 * 256 + 0x44}));

  devices.SendRemoveEvent(board);
  devices.BreakNode(board);
  ASSERT_TRUE(posted.WaitFor(HID_DETACHED, h));
  dispatch.HandlePosted();
  EXPECT_EQ(form.captions, (std::array<std::string, 3>{"Good Bye ..", "GCS-0042", "Glimmerton"}));
}

TEST_F(HandlerOverHidLibrary, WrongProductNameWarns) {
  test::MockDevice board = Board();
  board.product = "Glimmerton Cap. Sensor ";
  devices.Plug(board);
  ConnectAndHandle();
  EXPECT_THAT(form.warnings, ElementsAre(std::string(kWrongBoardWarning)));
}

TEST(HandlerOverSimulatedBoard, AttachStringsAndReportsInOrder) {
  test::HidEventRecorder posted;
  SimulatedBoard library(posted.Fn(), {1000, 7});
  test::RecordingForm form;
  DeviceEventHandler handler(library, form);
  Dispatcher dispatch(posted, handler);
  ASSERT_NE(library.Connect(kWindow), kLongFalse);
  dispatch.HandlePosted();
  EXPECT_EQ(form.captions[0], BOARD_PRODUCT_NAME);
  EXPECT_TRUE(form.warnings.empty());
  const DeviceHandle h = library.GetHandle(BOARD_VENDOR_ID, BOARD_PRODUCT_ID);
  ASSERT_TRUE(posted.WaitFor(HID_DATA_READY, h, 50));
  dispatch.HandlePosted();
  ASSERT_GE(form.memoLines.size(), 51u);
  // Bytes 1-2 count the reports: none lost, none twice.
  for (std::size_t i = 1; i < form.memoLines.size(); ++i) {
    const std::string& line = form.memoLines[i];
    ASSERT_EQ(line.size(), kReportLineLength);
    EXPECT_EQ(line.substr(0, 5), "00 > ");
    EXPECT_EQ(std::stoul(line.substr(5, 2) + line.substr(8, 2), nullptr, 16), i - 1) << line;
  }
  EXPECT_EQ(form.appends.size(), 5 * (form.memoLines.size() - 1));
}

}  // namespace
}  // namespace capmon
