// The library against the real libudev and libhidapi-hidraw, on devices faked
// by umockdev. Run under umockdev-wrapper (ctest does).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "HidEventRecorder.h"
#include "MockHidDevices.h"
#include "hidlib/HidLibrary.h"

namespace capmon {
namespace {

using test::HidEventRecorder;
using test::MockDevice;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr WindowHandle kWindow = 3;
std::atomic<int> g_signals{0};

MockDevice TheBoard() {
  MockDevice d;
  d.port = "1-1";
  d.hidraw = 0;
  d.descriptor = test::UnnumberedDescriptor();
  return d;
}

MockDevice AMouse() {
  MockDevice d;
  d.port = "1-2";
  d.hidraw = 1;
  d.vendorId = 0x046D;
  d.productId = 0xC077;
  d.manufacturer = "Logitech";
  d.product = "USB Optical Mouse";
  d.serial = "";
  d.descriptor = test::UnnumberedDescriptor();
  return d;
}

// 64 bytes, including those a terminal would act on were the node not raw.
std::vector<std::uint8_t> BoardReport(std::uint8_t first) {
  std::vector<std::uint8_t> r(64);
  std::iota(r.begin(), r.end(), first);
  r[1] = 0x03;  // ^C
  r[2] = 0x04;  // ^D
  r[3] = 0x0A;
  r[4] = 0x0D;
  r[5] = 0x11;  // XON
  r[6] = 0x13;  // XOFF
  r[7] = 0x7F;
  r[8] = 0xFF;
  return r;
}

class HidLibraryOnMockDevices : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(devices.Ready()); }

  DeviceHandle Board() { return library->GetHandle(0x0CBC, 0x0123); }

  // Sends a report and waits until it is queued: the node is a PTY, so the
  // next write must not come before this one was read.
  void SendAndWait(const MockDevice& device, DeviceHandle handle,
                   const std::vector<std::uint8_t>& report) {
    const std::size_t before = poster.Count(HID_DATA_READY, handle);
    devices.Send(device, report);
    ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, handle, before + 1));
  }

  // Joins all of the library's threads: nothing is posted after this.
  void StopLibrary() { library.reset(); }

  test::MockHidDevices devices;  // outlives the library
  HidEventRecorder poster;
  std::unique_ptr<HidLibrary> library = std::make_unique<HidLibrary>(poster.Fn());
};

TEST_F(HidLibraryOnMockDevices, DevicesPresentAtConnectAreAnnouncedThenOneChange) {
  devices.Plug(TheBoard());
  devices.Plug(AMouse());
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  const DeviceHandle board = Board();
  const DeviceHandle mouse = library->GetHandle(0x046D, 0xC077);
  ASSERT_NE(board, 0u);
  ASSERT_NE(mouse, 0u);
  const auto posted = poster.All();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].event, HID_ATTACHED);
  EXPECT_EQ(posted[1].event, HID_ATTACHED);
  EXPECT_THAT((std::vector{posted[0].device, posted[1].device}),
              testing::UnorderedElementsAre(board, mouse));
  EXPECT_EQ(posted[2].event, HID_CHANGED);
  for (const auto& p : posted) {
    EXPECT_EQ(p.window, kWindow);
    EXPECT_EQ(p.msg, WM_DEVICE_EVENT);
  }
  EXPECT_EQ(library->GetVendorID(mouse), 0x046Du);
  EXPECT_EQ(library->GetProductID(mouse), 0xC077u);
  EXPECT_EQ(library->GetProductID(board), 0x0123u);
}

TEST_F(HidLibraryOnMockDevices, StringsComeFromTheSystemIn8BitText) {
  MockDevice board = TheBoard();
  board.manufacturer = "Glimmerton \xC3\x85sa \xE2\x82\xAC \xE6\x9D\xB1";  // Å, €, CJK
  board.serial = std::string(300, '7');
  devices.Plug(board);
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  std::array<char, 256> buffer{};
  ASSERT_EQ(library->GetProductName(Board(), buffer.data(), 255), kLongTrue);
  EXPECT_STREQ(buffer.data(), "Glimmerton Cap. Sensor");
  ASSERT_EQ(library->GetVendorName(Board(), buffer.data(), 255), kLongTrue);
  EXPECT_STREQ(buffer.data(), "Glimmerton \xC5sa \x80 ?");
  buffer.fill('#');
  ASSERT_EQ(library->GetSerialNumber(Board(), buffer.data(), 255), kLongTrue);
  EXPECT_EQ(std::string(buffer.data()), std::string(254, '7'));
  EXPECT_EQ(buffer[255], '#');
}

TEST_F(HidLibraryOnMockDevices, ReportsArriveInOrderWithReportIdZeroFirst) {
  devices.Plug(TheBoard());
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  const DeviceHandle board = Board();
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  for (std::uint8_t i = 0; i < 3; ++i) SendAndWait(TheBoard(), board, BoardReport(0x10 * i));
  for (std::uint8_t i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 68> buffer;
    buffer.fill(0xEE);
    ASSERT_EQ(library->Read(board, buffer.data(), 68), kLongTrue);
    std::vector<std::uint8_t> expected = BoardReport(0x10 * i);
    expected.insert(expected.begin(), 0x00);
    expected.insert(expected.end(), 3, 0xEE);
    EXPECT_THAT(buffer, ElementsAreArray(expected)) << "report " << int{i};
  }
  std::array<std::uint8_t, 4> empty{};
  EXPECT_EQ(library->Read(board, empty.data(), 4), kLongFalse);
}

TEST_F(HidLibraryOnMockDevices, ReportLongerThanTheBufferIsCut) {
  devices.Plug(TheBoard());
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  const DeviceHandle board = Board();
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  SendAndWait(TheBoard(), board, BoardReport(0x40));
  std::array<std::uint8_t, 20> buffer;
  buffer.fill(0xEE);
  ASSERT_EQ(library->Read(board, buffer.data(), 17), kLongTrue);
  std::vector<std::uint8_t> expected = BoardReport(0x40);
  expected.insert(expected.begin(), 0x00);
  expected.resize(17);
  expected.insert(expected.end(), 3, 0xEE);
  EXPECT_THAT(buffer, ElementsAreArray(expected));
}

TEST_F(HidLibraryOnMockDevices, NumberedReportsAreNotGivenAnotherId) {
  MockDevice board = TheBoard();
  board.descriptor = test::NumberedDescriptor();
  devices.Plug(board);
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  ASSERT_EQ(library->SetReadNotify(Board(), kLongTrue), kLongTrue);
  SendAndWait(board, Board(), {0x01, 0xAB, 0xCD});
  std::array<std::uint8_t, 4> buffer;
  buffer.fill(0xEE);
  ASSERT_EQ(library->Read(Board(), buffer.data(), 4), kLongTrue);
  EXPECT_THAT(buffer, ElementsAre(0x01, 0xAB, 0xCD, 0xEE));
}

TEST_F(HidLibraryOnMockDevices, BoardPluggedInAfterConnectIsAnnouncedOnceAndReads) {
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  EXPECT_TRUE(poster.All().empty());
  devices.Plug(TheBoard());
  devices.SendAddEvent(TheBoard());  // udev may repeat itself
  ASSERT_TRUE(poster.WaitForCount(2));
  const DeviceHandle board = Board();
  ASSERT_NE(board, 0u);
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  SendAndWait(TheBoard(), board, BoardReport(0));
  StopLibrary();
  EXPECT_THAT(poster.All(),
              ElementsAre(test::Posted{kWindow, WM_DEVICE_EVENT, HID_ATTACHED, board},
                          test::Posted{kWindow, WM_DEVICE_EVENT, HID_CHANGED, board},
                          test::Posted{kWindow, WM_DEVICE_EVENT, HID_DATA_READY, board}));
}

TEST_F(HidLibraryOnMockDevices, UnplugWithTheReadFailingFirstDetachesOnce) {
  devices.Plug(TheBoard());
  devices.Plug(AMouse());
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  const DeviceHandle board = Board();
  const DeviceHandle mouse = library->GetHandle(0x046D, 0xC077);
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  SendAndWait(TheBoard(), board, BoardReport(0));
  devices.BreakNode(TheBoard());
  ASSERT_TRUE(poster.WaitFor(HID_DETACHED, board));
  devices.SendRemoveEvent(TheBoard());
  // The mouse's remove comes after the board's: once it is in, the board's
  // has been dealt with too.
  devices.SendRemoveEvent(AMouse());
  ASSERT_TRUE(poster.WaitFor(HID_DETACHED, mouse));
  std::array<std::uint8_t, 2> buffer{};
  EXPECT_EQ(library->Read(board, buffer.data(), 2), kLongTrue);  // read before the unplug
  StopLibrary();
  EXPECT_EQ(poster.Count(HID_DETACHED, board), 1u);
}

TEST_F(HidLibraryOnMockDevices, UnplugWithTheRemoveEventFirstDetachesOnce) {
  devices.Plug(TheBoard());
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  const DeviceHandle board = Board();
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  SendAndWait(TheBoard(), board, BoardReport(0));
  devices.SendRemoveEvent(TheBoard());
  ASSERT_TRUE(poster.WaitFor(HID_DETACHED, board));
  devices.BreakNode(TheBoard());
  EXPECT_EQ(library->SetReadNotify(board, kLongTrue), kLongFalse);
  EXPECT_EQ(library->GetVendorID(board), 0x0CBCu);
  EXPECT_EQ(Board(), 0u);
  StopLibrary();
  EXPECT_EQ(poster.Count(HID_DETACHED, board), 1u);
}

// A handler installed without SA_RESTART makes a signal end a blocking wait
// with EINTR; that must neither detach the board nor lose a report.
TEST_F(HidLibraryOnMockDevices, SignalsToTheReaderNeitherDetachNorLoseReports) {
  struct sigaction action {};
  action.sa_handler = [](int) { ++g_signals; };
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);

  devices.Plug(TheBoard());
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  const DeviceHandle board = Board();
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  SendAndWait(TheBoard(), board, BoardReport(0));
  // Every thread but this one: the reader is among them, waiting for a report.
  for (int round = 0; round < 20; ++round) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      const pid_t tid = std::stoi(task.path().filename().string());
      if (tid != ::gettid()) ::tgkill(::getpid(), tid, SIGUSR1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  SendAndWait(TheBoard(), board, BoardReport(1));
  EXPECT_EQ(poster.Count(HID_DETACHED, board), 0u);
  EXPECT_EQ(Board(), board);
  StopLibrary();
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(poster.Count(HID_DATA_READY, board), 2u);
  EXPECT_GT(g_signals.load(), 0);
}

TEST_F(HidLibraryOnMockDevices, NodeGoneBeforeItCouldBeOpened) {
  devices.Plug(TheBoard());
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  const DeviceHandle board = Board();
  devices.DeleteNode(TheBoard());
  // The open fails on the reader's thread; the call itself does not wait for it.
  EXPECT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  devices.SendRemoveEvent(TheBoard());
  ASSERT_TRUE(poster.WaitFor(HID_DETACHED, board));
  StopLibrary();
  EXPECT_EQ(poster.Count(HID_DETACHED, board), 1u);
}

TEST_F(HidLibraryOnMockDevices, ReplugGivesANewHandleThatReads) {
  devices.Plug(TheBoard());
  ASSERT_EQ(library->Connect(kWindow), kLongTrue);
  const DeviceHandle first = Board();
  // Not read: the mock's node stays the same PTY across the replug, where a
  // real one would be new, and a reader of the old handle could take the
  // report meant for the new one while it stops.
  devices.SendRemoveEvent(TheBoard());
  ASSERT_TRUE(poster.WaitFor(HID_DETACHED, first));
  devices.SendAddEvent(TheBoard());
  ASSERT_TRUE(poster.WaitFor(HID_ATTACHED, first + 1));
  const DeviceHandle second = Board();
  EXPECT_EQ(second, first + 1);
  ASSERT_EQ(library->SetReadNotify(second, kLongTrue), kLongTrue);
  SendAndWait(TheBoard(), second, BoardReport(0));
}

}  // namespace
}  // namespace capmon
