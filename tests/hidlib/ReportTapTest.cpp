// What the report tap sees of each library: the board's attach, its reports
// with the time the library got them, and its detach; nothing of any other
// device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeDeviceSource.h"
#include "HidEventRecorder.h"
#include "hidlib/HidLibrary.h"
#include "hidlib/SimulatedBoard.h"

namespace capmon {
namespace {

using test::FakeDeviceSource;
using test::HidEventRecorder;
using testing::ElementsAre;
using Clock = ReportTap::Clock;
using namespace std::chrono_literals;

// Attaches, reports and detaches share one list, so a test can check their order against each
// other. Every access takes the lock, because the library may call from its own threads while the
// test reads.
class TapLog final : public ReportTap {
 public:
  struct Report {
    Clock::time_point time;
    std::vector<std::uint8_t> bytes;
  };

  void OnAttached(std::string_view product, std::string_view serial) override {
    std::lock_guard lock(m_mutex);
    m_events.push_back("attached " + std::string(product) + " " + std::string(serial));
  }
  void OnReport(Clock::time_point received, std::span<const std::uint8_t> report) override {
    std::lock_guard lock(m_mutex);
    // A report is named by its last byte, which the tests use as a number; an empty one shows as
    // -1 rather than reading past its end.
    m_events.push_back("report " + std::to_string(report.empty() ? -1 : report.back()));
    // The span owns nothing, so the bytes are copied for checks made after the call.
    m_reports.push_back({received, {report.begin(), report.end()}});
  }
  void OnDetached() override {
    std::lock_guard lock(m_mutex);
    m_events.emplace_back("detached");
  }

  std::vector<std::string> Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  std::vector<Report> Reports() const {
    std::lock_guard lock(m_mutex);
    return m_reports;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_events;
  std::vector<Report> m_reports;
};

// The name doubles as the serial number, which is how Handle() finds the device again.
hidlib::DeviceInfo Device(const std::string& name, std::uint16_t vendor, std::uint16_t product) {
  hidlib::DeviceInfo info;
  info.key = "/sys/devices/" + name;
  info.path = "/dev/" + name;
  info.vendorId = vendor;
  info.productId = product;
  info.product = name == "keyboard" ? "Keyboard" : "Glimmerton Cap. Sensor";
  info.serial = name;
  return info;
}

// The library is declared last and so destroyed first, while the tap and the poster it calls still
// exist. The raw pointer to the source is good only as long as the library, which owns it.
class HidLibraryTapTest : public testing::Test {
 protected:
  HidLibraryTapTest() {
    auto source = std::make_unique<FakeDeviceSource>();
    fake = source.get();
    library = std::make_unique<HidLibrary>(poster.Fn(), std::move(source));
    library->SetReportTap(&tap, 0x0CBC, 0x0123);
  }

  // Searches the attach events posted so far, so it finds a device only once its attach was
  // posted; until then the result is 0.
  DeviceHandle Handle(const std::string& name) {
    for (const auto& p : poster.All()) {
      char serial[64] = {};
      if (p.event == HID_ATTACHED && library->GetSerialNumber(p.device, serial, 64) &&
          serial == name)
        return p.device;
    }
    return 0;
  }

  // Waits until this report is announced before returning. Without that, reports of two devices
  // could reach the tap in either order and the exact event list would not be repeatable.
  void Send(const std::string& name, std::uint8_t last) {
    const DeviceHandle handle = Handle(name);
    const std::size_t before = poster.Count(HID_DATA_READY, handle);
    fake->Device("/dev/" + name)->Send({0x10, last});
    ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, handle, before + 1));
  }

  TapLog tap;
  HidEventRecorder poster;
  FakeDeviceSource* fake = nullptr;
  std::unique_ptr<HidLibrary> library;
};

TEST_F(HidLibraryTapTest, SeesTheBoardComeSendAndGoAndNothingElse) {
  const auto board = Device("board1", 0x0CBC, 0x0123);
  // Same vendor, product one higher: the tap must compare both ids to leave this one out.
  const auto keyboard = Device("keyboard", 0x0CBC, 0x0124);
  fake->present = {board, keyboard};
  ASSERT_EQ(library->Connect(1), kLongTrue);
  ASSERT_EQ(library->SetReadNotify(Handle("board1"), kLongTrue), kLongTrue);
  ASSERT_EQ(library->SetReadNotify(Handle("keyboard"), kLongTrue), kLongTrue);
  Send("board1", 1);
  Send("keyboard", 99);
  Send("board1", 2);
  fake->Remove(board.key);
  fake->Add(Device("board2", 0x0CBC, 0x0123));
  // Its attach may be posted by a reader thread that is posting already.
  const DeviceHandle board2 = library->GetHandle(0x0CBC, 0x0123);
  ASSERT_TRUE(poster.WaitFor(HID_ATTACHED, board2));
  ASSERT_EQ(library->SetReadNotify(board2, kLongTrue), kLongTrue);
  Send("board2", 3);
  // A failing read detaches the board once, whatever the system says after.
  fake->Device("/dev/board2")->FailReads();
  ASSERT_TRUE(poster.WaitFor(HID_DETACHED, Handle("board2")));
  // Only the key is used here, and it depends on the name alone, so the ids can be 0.
  fake->Remove(Device("board2", 0, 0).key);
  EXPECT_THAT(
      tap.Events(),
      ElementsAre("attached Glimmerton Cap. Sensor board1", "report 1", "report 2", "detached",
                  "attached Glimmerton Cap. Sensor board2", "report 3", "detached"));
  // With the report id the library puts in front.
  EXPECT_THAT(tap.Reports()[0].bytes, ElementsAre(0x00, 0x10, 1));
}

TEST_F(HidLibraryTapTest, TimeIsWhenTheLibraryGotTheReportNotWhenItWasRead) {
  fake->present = {Device("board1", 0x0CBC, 0x0123)};
  ASSERT_EQ(library->Connect(1), kLongTrue);
  ASSERT_EQ(library->SetReadNotify(Handle("board1"), kLongTrue), kLongTrue);
  const Clock::time_point sent = Clock::now();
  Send("board1", 1);
  const Clock::time_point announced = Clock::now();
  // Puts a clear gap between arrival and reading: a time taken in Read() would lie at least 20 ms
  // after `announced` and fail the upper bound.
  std::this_thread::sleep_for(20ms);
  std::uint8_t buffer[8];
  ASSERT_EQ(library->Read(Handle("board1"), buffer, 8), kLongTrue);
  ASSERT_EQ(tap.Reports().size(), 1u);
  EXPECT_GE(tap.Reports()[0].time, sent);
  EXPECT_LE(tap.Reports()[0].time, announced);
}

// The simulated board runs on its own clock, so the number of reports varies from run to run; the
// test asks for at least 200 and checks however many came.
TEST(SimulatedBoardTapTest, SeesTheAttachOnceAndEveryReportAtItsTime) {
  HidEventRecorder poster;
  TapLog tap;
  const double hz = 2000;
  {
    SimulatedBoard board(poster.Fn(), {hz, 7});
    board.SetReportTap(&tap, 0x0CBC, 0x0123);
    board.Connect(1);
    // The second Connect() must not tell the tap of another attach; the count of events against
    // reports below would show it.
    board.Connect(2);
    board.SetReadNotify(SimulatedBoard::kHandle, kLongTrue);
    ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, SimulatedBoard::kHandle, 200));
    board.SetReadNotify(SimulatedBoard::kHandle, kLongFalse);
  }
  // Read after the board is gone, so no report can slip in between this copy and that of the
  // reports.
  const auto events = tap.Events();
  ASSERT_GE(events.size(), 201u);
  EXPECT_EQ(events[0], "attached Glimmerton Cap. Sensor SIM-0001");
  const auto reports = tap.Reports();
  EXPECT_EQ(events.size(), reports.size() + 1);
  // Same seed and rate as the board, so the model yields the very bytes expected of report k.
  const SensorModel model(7, hz);
  for (std::size_t k = 0; k < reports.size(); ++k) {
    const auto expected = model.Report(k);
    ASSERT_THAT(reports[k].bytes, testing::ElementsAreArray(expected)) << "report " << k;
    // Report k falls due k / hz after the first.
    const auto since = reports[k].time - reports[0].time;
    // Reports are 500 µs apart at 2000 Hz, so report 200 must lie 0.1 s after the first. A
    // tolerance of 1 µs leaves no room for thread wake-up delays: the time has to be the due time.
    EXPECT_NEAR(std::chrono::duration<double>(since).count(), static_cast<double>(k) / hz, 1e-6)
        << "report " << k;
  }
}

TEST(SimulatedBoardTapTest, OtherIdsSeeNothing) {
  HidEventRecorder poster;
  TapLog tap;
  {
    SimulatedBoard board(poster.Fn(), {2000, 1});
    board.SetReportTap(&tap, 0x0CBC, 0x0124);
    board.Connect(1);
    board.SetReadNotify(SimulatedBoard::kHandle, kLongTrue);
    // Ten announced reports show that the board was sending, so the empty log comes from the
    // differing product id and not from silence.
    ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, SimulatedBoard::kHandle, 10));
  }
  EXPECT_TRUE(tap.Events().empty());
}

}  // namespace
}  // namespace capmon
