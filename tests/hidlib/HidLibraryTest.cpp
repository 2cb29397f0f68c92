// The library's own logic over a scripted device source: handles, event
// order, de-duplication, detaching once, report queues. Reader threads are
// real, so these also run under ThreadSanitizer.

#include "hidlib/HidLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "FakeDeviceSource.h"
#include "HidEventRecorder.h"

namespace capmon {
namespace {

using test::FakeDeviceSource;
using test::HidEventRecorder;
using test::Posted;
using testing::ElementsAre;
using testing::HasSubstr;

// Not 0, which is what a default Posted carries, so a message that lost its window on the way
// cannot compare equal to an expected one.
constexpr WindowHandle kWindow = 7;

// The number goes into key, path and serial, while the ids stay the same for all boards. Board(1)
// and Board(3) are thus two devices that both match GetHandle(0x0CBC, 0x0123). Calling Board(1)
// again yields equal values, so tests rebuild it instead of keeping a copy.
hidlib::DeviceInfo Board(int n) {
  hidlib::DeviceInfo info;
  info.key = "/sys/devices/board" + std::to_string(n) + "/hidraw/hidraw" + std::to_string(n);
  info.path = "/dev/hidraw" + std::to_string(n);
  info.vendorId = 0x0CBC;
  info.productId = 0x0123;
  info.manufacturer = "Glimmerton";
  info.product = "Glimmerton Cap. Sensor";
  info.serial = "SN" + std::to_string(n);
  return info;
}

// Starts from Board(n), so path, manufacturer and serial are still the board's: Keyboard(2) and
// Board(2) both sit at /dev/hidraw2. Use a number that no board in the same test has.
hidlib::DeviceInfo Keyboard(int n) {
  hidlib::DeviceInfo info = Board(n);
  info.key = "/sys/devices/keyboard" + std::to_string(n) + "/hidraw/hidraw" + std::to_string(n);
  info.vendorId = 0x046D;
  info.productId = 0xC52B;
  info.product = "Keyboard";
  return info;
}

// Builds the expected message in the field order of Posted. The recorder stores wParam as the
// event and lParam as the device, so a comparison with this checks all four values at once.
Posted Event(std::uint32_t event, DeviceHandle device, WindowHandle window = kWindow) {
  return {window, WM_DEVICE_EVENT, event, device};
}

// Most tests run against this fixture directly; it connects nothing by itself, so each test can
// prepare the fake source first. The members are destroyed in reverse order, which stops the
// library before the recorder and the diagnostics its threads write to.
class HidLibraryTest : public testing::Test {
 protected:
  HidLibraryTest() {
    auto source = std::make_unique<FakeDeviceSource>();
    // Taken before the move below, after which `source` is empty. The pointer lasts as long as the
    // library does.
    fake = source.get();
    library = std::make_unique<HidLibrary>(poster.Fn(), std::move(source),
                                           [this](const std::string& message) {
                                             // Diagnostics can come from a reader's thread while
                                             // the test is looking at the list.
                                             std::lock_guard lock(diagnosticsMutex);
                                             diagnostics.push_back(message);
                                           });
  }

  // Connects with `present` attached and forgets what that posted.
  void ConnectWith(std::vector<hidlib::DeviceInfo> present) {
    // The devices must be in place before Connect, which lists them and posts their messages
    // before it returns. That is why clearing right afterwards catches them all. Clear leaves a
    // hook in place, so a hook set earlier still sees the messages of this Connect.
    fake->present = std::move(present);
    ASSERT_EQ(library->Connect(kWindow), kLongTrue);
    poster.Clear();
  }

  // Relies on Add having posted by the time it returns, and on the closing HID_CHANGED carrying
  // the new device's handle. The last message is taken whatever it is about, so `info` has to be a
  // device that the library does not have attached yet.
  DeviceHandle AddAndGetHandle(const hidlib::DeviceInfo& info) {
    fake->Add(info);
    const auto posted = poster.All();
    return posted.empty() ? 0 : posted.back().device;
  }

  // Joins every thread of the library: after this nothing more is posted.
  void StopLibrary() { library.reset(); }

  // Returns a copy, so the caller can go through it without the lock. A test that expects an exact
  // number of messages, or none, calls StopLibrary first, because a reader could otherwise still
  // add one.
  std::vector<std::string> Diagnostics() {
    std::lock_guard lock(diagnosticsMutex);
    return diagnostics;
  }

  // The posting function given to the library points back to this object, so it has to outlive the
  // library's threads.
  HidEventRecorder poster;
  // Before the library: its threads may still tell something while it stops.
  std::mutex diagnosticsMutex;
  // Guarded by diagnosticsMutex.
  std::vector<std::string> diagnostics;
  // Dangles after StopLibrary. Tests that look at a device after that fetch its shared pointer
  // beforehand.
  FakeDeviceSource* fake = nullptr;  // owned by the library
  // Declared last so that it is destroyed first, joining its threads while everything they use
  // still exists.
  std::unique_ptr<HidLibrary> library;
};

// --- Connect ---------------------------------------------------------------

TEST_F(HidLibraryTest, ConnectAnnouncesEachPresentDeviceThenOneChange) {
  fake->present = {Board(1), Keyboard(2)};
  EXPECT_EQ(library->Connect(kWindow), kLongTrue);
  const auto posted = poster.All();
  // Two attach messages and a single change for both, not one change per device. This is an ASSERT
  // because the lines below index into the list.
  ASSERT_EQ(posted.size(), 3u);
  const DeviceHandle board = posted[0].device;
  const DeviceHandle keyboard = posted[1].device;
  EXPECT_NE(board, 0u);
  EXPECT_NE(keyboard, 0u);
  EXPECT_NE(board, keyboard);
  EXPECT_EQ(posted[0], Event(HID_ATTACHED, board));
  EXPECT_EQ(posted[1], Event(HID_ATTACHED, keyboard));
  EXPECT_EQ(posted[2].event, HID_CHANGED);
  EXPECT_EQ(library->GetVendorID(board), 0x0CBCu);
  EXPECT_EQ(library->GetVendorID(keyboard), 0x046Du);
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), board);
}

TEST_F(HidLibraryTest, ConnectWithNothingAttachedPostsNothing) {
  EXPECT_EQ(library->Connect(kWindow), kLongTrue);
  EXPECT_TRUE(poster.All().empty());
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), 0u);
}

// A failed Connect must leave nothing behind that makes the next one think it is already watching.
// The board appears only after the failure, so its one attach message has to come from the second
// call.
TEST_F(HidLibraryTest, ConnectThatCannotWatchFailsAndCanBeRetried) {
  fake->startFails = true;
  EXPECT_EQ(library->Connect(kWindow), kLongFalse);
  fake->startFails = false;
  fake->present = {Board(1)};
  EXPECT_EQ(library->Connect(kWindow), kLongTrue);
  // Had the board not been found, GetHandle would answer 0, and the count for handle 0 would not
  // be 1.
  EXPECT_EQ(poster.Count(HID_ATTACHED, library->GetHandle(0x0CBC, 0x0123)), 1u);
}

TEST_F(HidLibraryTest, SecondConnectMovesMessagesToTheNewWindowAndAnnouncesAgain) {
  ConnectWith({Board(1)});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  constexpr WindowHandle kOther = 9;
  EXPECT_EQ(library->Connect(kOther), kLongTrue);
  const DeviceHandle keyboard = AddAndGetHandle(Keyboard(2));
  // The board keeps the handle it got from the first Connect although it is announced a second
  // time, and the device added later goes to the new window too.
  EXPECT_THAT(
      poster.All(),
      ElementsAre(Event(HID_ATTACHED, board, kOther), Event(HID_CHANGED, board, kOther),
                  Event(HID_ATTACHED, keyboard, kOther), Event(HID_CHANGED, keyboard, kOther)));
  // The source is still being watched from the first call, so the second Connect must not start it
  // again.
  EXPECT_EQ(fake->StartCount(), 1);
}

// --- attach and detach -----------------------------------------------------

TEST_F(HidLibraryTest, AttachThenChangedAndDetachThenChanged) {
  ConnectWith({});
  const DeviceHandle board = AddAndGetHandle(Board(1));
  // The source names a removed device by its key, not by its path. Both closing messages still
  // carry the handle the device had while attached.
  fake->Remove(Board(1).key);
  EXPECT_THAT(poster.All(), ElementsAre(Event(HID_ATTACHED, board), Event(HID_CHANGED, board),
                                        Event(HID_DETACHED, board), Event(HID_CHANGED, board)));
}

TEST_F(HidLibraryTest, DeviceListedAtConnectAndAnnouncedByTheMonitorIsAttachedOnce) {
  ConnectWith({Board(1)});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  // A device can turn up in the listing and also be announced by the monitor. The second sighting
  // must give neither a new handle nor a message.
  fake->Add(Board(1));
  EXPECT_TRUE(poster.All().empty());
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), board);
}

TEST_F(HidLibraryTest, RemoveOfADeviceNeverSeenIsIgnored) {
  ConnectWith({Board(1)});
  // Board(2) has the same vendor and product ids as the attached Board(1) and differs in its key.
  // A removal matched by ids would take away the wrong device, which the last check would show.
  fake->Remove(Board(2).key);
  EXPECT_TRUE(poster.All().empty());
  EXPECT_NE(library->GetHandle(0x0CBC, 0x0123), 0u);
}

TEST_F(HidLibraryTest, HandlesAreNeverReusedAndIdsOutliveTheDevice) {
  ConnectWith({});
  const DeviceHandle first = AddAndGetHandle(Board(1));
  fake->Remove(Board(1).key);
  // The same node again, as after unplugging and plugging in.
  const DeviceHandle second = AddAndGetHandle(Board(1));
  const DeviceHandle third = AddAndGetHandle(Keyboard(2));
  EXPECT_NE(first, 0u);
  // Handles grow with each attach, even when the very same device comes back, so an old handle
  // cannot come to mean a newer device.
  EXPECT_GT(second, first);
  EXPECT_GT(third, second);
  // `first` is detached by now but still answers its ids, while GetHandle below skips it and finds
  // the attached `second`.
  EXPECT_EQ(library->GetVendorID(first), 0x0CBCu);
  EXPECT_EQ(library->GetProductID(first), 0x0123u);
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), second);
  // The edges of the handle range: 0, which stands for no device, the next handle not yet given
  // out, and the largest value.
  for (const DeviceHandle unknown : {DeviceHandle{0}, third + 1, DeviceHandle{0xFFFFFFFF}}) {
    EXPECT_EQ(library->GetVendorID(unknown), 0u) << unknown;
    EXPECT_EQ(library->GetProductID(unknown), 0u) << unknown;
  }
}

TEST_F(HidLibraryTest, GetHandleAnswersTheOldestAttachedMatch) {
  ConnectWith({});
  const DeviceHandle older = AddAndGetHandle(Board(1));
  AddAndGetHandle(Keyboard(2));
  const DeviceHandle newer = AddAndGetHandle(Board(3));
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), older);
  // Vendor of the board with product of the keyboard: both ids have to match on the same device.
  EXPECT_EQ(library->GetHandle(0x0CBC, 0xC52B), 0u);
  // Differs from the board's vendor id in the top digit alone, so comparing just the lower bits
  // would wrongly find it.
  EXPECT_EQ(library->GetHandle(0x1CBC, 0x0123), 0u);
  fake->Remove(Board(1).key);
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), newer);
  fake->Remove(Board(3).key);
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), 0u);
}

TEST_F(HidLibraryTest, PostingMayCallBackIntoTheLibrary) {
  // A poster that answers at once (as a synchronous test double would) must
  // not deadlock against the library's own lock.
  std::vector<std::uint32_t> vendors;
  // The recorder calls the hook after releasing its own mutex. The call into the library then
  // happens inside the library's post, and it would hang if the library posted while holding its
  // lock.
  poster.SetHook([&](const Posted& p) { vendors.push_back(library->GetVendorID(p.device)); });
  ConnectWith({Board(1)});
  fake->Remove(Board(1).key);
  // Four calls: ATTACHED and CHANGED from Connect, then DETACHED and CHANGED from Remove. The last
  // two show that the ids can still be asked for while the detach is being announced.
  EXPECT_THAT(vendors, ElementsAre(0x0CBCu, 0x0CBCu, 0x0CBCu, 0x0CBCu));
}

// --- strings ---------------------------------------------------------------

TEST_F(HidLibraryTest, StringsAreConvertedAndAnsweredAfterDetach) {
  hidlib::DeviceInfo info = Board(1);
  info.manufacturer = "Caf\xC3\xA9 \xE2\x82\xAC";  // "Café €"
  info.product = "Sensor \xE4\xB8\xAD";            // CJK
  ConnectWith({info});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  fake->Remove(info.key);
  std::array<char, 256> buffer{};
  EXPECT_EQ(library->GetVendorName(board, buffer.data(), 255), kLongTrue);
  // The UTF-8 pair C3 A9 becomes the single byte E9 and E2 82 AC becomes 80, the euro sign's place
  // in Windows-1252. A character without a place there becomes one question mark, not one per
  // byte, as the product name below shows.
  EXPECT_STREQ(buffer.data(), "Caf\xE9 \x80");
  EXPECT_EQ(library->GetProductName(board, buffer.data(), 255), kLongTrue);
  EXPECT_STREQ(buffer.data(), "Sensor ?");
  EXPECT_EQ(library->GetSerialNumber(board, buffer.data(), 255), kLongTrue);
  EXPECT_STREQ(buffer.data(), "SN1");
}

TEST_F(HidLibraryTest, StringOfUnknownHandleLeavesTheBufferAlone) {
  ConnectWith({Board(1)});
  std::array<char, 8> buffer;
  buffer.fill('#');
  EXPECT_EQ(library->GetProductName(0, buffer.data(), 8), kLongFalse);
  EXPECT_EQ(library->GetSerialNumber(99, buffer.data(), 8), kLongFalse);
  EXPECT_EQ(library->GetVendorName(99, buffer.data(), 8), kLongFalse);
  // The length is given because an untouched buffer holds no terminator.
  EXPECT_EQ(std::string(buffer.data(), 8), "########");
}

TEST_F(HidLibraryTest, LongStringIsCutToTheBuffer) {
  hidlib::DeviceInfo info = Board(1);
  info.product = std::string(300, 'x');
  ConnectWith({info});
  std::array<char, 300> buffer;
  buffer.fill('#');
  // The size of 255 counts the terminator: 254 characters are copied, the zero goes to index 254,
  // and index 255 is the first byte the library may not touch.
  EXPECT_EQ(library->GetProductName(library->GetHandle(0x0CBC, 0x0123), buffer.data(), 255),
            kLongTrue);
  EXPECT_EQ(std::string(buffer.data()), std::string(254, 'x'));
  EXPECT_EQ(buffer[255], '#');
}

// --- reading ---------------------------------------------------------------

class HidLibraryReadTest : public HidLibraryTest {
 protected:
  // Reading is switched on here, but the device is opened on the reader's thread, so it may not be
  // open yet when a test body starts. Tests that depend on that wait for it themselves.
  void SetUp() override {
    ConnectWith({Board(1)});
    board = library->GetHandle(0x0CBC, 0x0123);
    device = fake->Device(Board(1).path);
    ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  }

  // Sends a report and waits until the library has announced it.
  void SendAndWait(std::vector<std::uint8_t> report) {
    // Counted before sending. If the reader announced the report before the count was taken, the
    // wait would be for one message too many and would run into its timeout.
    const std::size_t before = poster.Count(HID_DATA_READY, board);
    device->Send(std::move(report));
    ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, board, before + 1));
  }

  // The filler 0xEE shows which bytes Read left alone. An empty result means that nothing was
  // queued.
  std::vector<std::uint8_t> ReadAll(std::size_t size = 68) {
    std::vector<std::uint8_t> buffer(size, 0xEE);
    if (library->Read(board, buffer.data(), static_cast<std::uint32_t>(size)) == kLongFalse)
      return {};
    return buffer;
  }

  DeviceHandle board = 0;
  // Shared, so a test can still ask it about opens and closes after the library is gone.
  std::shared_ptr<test::FakeDevice> device;
};

TEST_F(HidLibraryReadTest, ReportsComeOutInOrderWithReportIdZeroFirst) {
  for (std::uint8_t i = 1; i <= 3; ++i) SendAndWait({i, 0x10, 0x20});
  for (std::uint8_t i = 1; i <= 3; ++i) {
    std::array<std::uint8_t, 6> buffer;
    buffer.fill(0xEE);
    ASSERT_EQ(library->Read(board, buffer.data(), 6), kLongTrue);
    // Three bytes were sent and four are written, as an unnumbered report gets a zero in front.
    // The last two bytes keep the filler, so Read does not pad up to the given size.
    EXPECT_THAT(buffer, ElementsAre(0x00, i, 0x10, 0x20, 0xEE, 0xEE));
  }
  EXPECT_EQ(poster.Count(HID_DATA_READY, board), 3u);
}

TEST_F(HidLibraryReadTest, NothingQueuedLeavesTheBufferAlone) {
  std::array<std::uint8_t, 4> buffer;
  buffer.fill(0xEE);
  EXPECT_EQ(library->Read(board, buffer.data(), 4), kLongFalse);
  EXPECT_EQ(library->Read(0, buffer.data(), 4), kLongFalse);
  EXPECT_THAT(buffer, ElementsAre(0xEE, 0xEE, 0xEE, 0xEE));
}

TEST_F(HidLibraryReadTest, LongReportIsCutAndNoByteBeyondTheSizeIsWritten) {
  std::vector<std::uint8_t> report(64);
  for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(i + 1);
  SendAndWait(report);
  std::array<std::uint8_t, 12> buffer;
  buffer.fill(0xEE);
  ASSERT_EQ(library->Read(board, buffer.data(), 8), kLongTrue);
  // With a size of 8, the zero id takes the first byte and leaves room for report bytes 1 to 7.
  // The buffer is longer than the size so that an overrun would show in its last four bytes.
  EXPECT_THAT(buffer, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 0xEE, 0xEE, 0xEE, 0xEE));
  // The rest of a cut report is not handed out as another report.
  EXPECT_EQ(library->Read(board, buffer.data(), 8), kLongFalse);
}

TEST_F(HidLibraryTest, NumberedReportsKeepTheirOwnId) {
  hidlib::DeviceInfo info = Board(1);
  // The first byte sent is already the report's id, so no zero may be put in front: 05 AA comes
  // out as 05 AA. This uses the plain fixture because the reading one connects an unnumbered board
  // in SetUp.
  info.numberedReports = true;
  ConnectWith({info});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  fake->Device(info.path)->Send({0x05, 0xAA});
  ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, board));
  std::array<std::uint8_t, 3> buffer;
  buffer.fill(0xEE);
  ASSERT_EQ(library->Read(board, buffer.data(), 3), kLongTrue);
  EXPECT_THAT(buffer, ElementsAre(0x05, 0xAA, 0xEE));
}

TEST_F(HidLibraryReadTest, OneReaderPerDeviceOpenedAndClosedOnItsOwnThread) {
  // Without this wait, reading could be switched off before the device was ever opened, and there
  // would be no open or close to compare.
  ASSERT_TRUE(device->WaitUntilOpen());
  EXPECT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  EXPECT_EQ(device->OpenCount(), 1);
  EXPECT_EQ(library->SetReadNotify(board, kLongFalse), kLongTrue);
  // Checked without waiting: switching off returns only once the reader has closed the device.
  EXPECT_EQ(device->OpenNow(), 0);
  const auto opens = device->OpenThreads();
  const auto closes = device->CloseThreads();
  ASSERT_EQ(opens.size(), 1u);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(opens[0], closes[0]);
  EXPECT_NE(opens[0], std::this_thread::get_id());
}

TEST_F(HidLibraryReadTest, SwitchingOffStopsAnnouncingButKeepsWhatIsQueued) {
  SendAndWait({0x01});
  ASSERT_EQ(library->SetReadNotify(board, kLongFalse), kLongTrue);
  // Nobody is reading now, so this report stays in the device until it is opened again.
  device->Send({0x02});
  EXPECT_THAT(ReadAll(3), ElementsAre(0x00, 0x01, 0xEE));
  // Switching on again opens the device again and reads on.
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  // The count runs over the whole test, so 2 means the earlier report and this one.
  ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, board, 2));
  EXPECT_THAT(ReadAll(3), ElementsAre(0x00, 0x02, 0xEE));
  EXPECT_EQ(device->OpenCount(), 2);
}

TEST_F(HidLibraryTest, ReadNotifyOfUnknownOrDetachedDeviceFails) {
  ConnectWith({Board(1)});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  EXPECT_EQ(library->SetReadNotify(0, kLongTrue), kLongFalse);
  // A handle that has not been given out, as the board is the one device attached so far.
  EXPECT_EQ(library->SetReadNotify(board + 1, kLongTrue), kLongFalse);
  fake->Remove(Board(1).key);
  EXPECT_EQ(library->SetReadNotify(board, kLongTrue), kLongFalse);
  EXPECT_EQ(fake->Device(Board(1).path)->OpenCount(), 0);
}

TEST_F(HidLibraryTest, DeviceWithoutPermissionIsReportedOnceNamingTheRule) {
  ConnectWith({Board(1), Keyboard(2)});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  fake->SetOpenError(Board(1).path, hidlib::OpenError::PermissionDenied);
  auto device = fake->Device(Board(1).path);
  // The open fails on the reader's thread, which then switches reading off,
  // so that the next switch-on tries again.
  while (device->OpenAttempts() < 2) {
    // While a reader is still at work this call changes nothing. Once a failed open has switched
    // reading off, it starts a new attempt, so the loop ends after two failures, of which just one
    // may be told.
    EXPECT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Joins the reader, so that a second message still on its way would be in the list before it is
  // counted.
  StopLibrary();
  const auto messages = Diagnostics();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_THAT(messages[0], HasSubstr("70-capmon.rules"));
  EXPECT_THAT(messages[0], HasSubstr(Board(1).path));
  // Failing to open is not an unplug: no detach and no change is posted.
  EXPECT_TRUE(poster.All().empty());
}

TEST_F(HidLibraryTest, DeviceWithoutPermissionStaysAttached) {
  ConnectWith({Board(1)});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  fake->SetOpenError(Board(1).path, hidlib::OpenError::PermissionDenied);
  EXPECT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  ASSERT_TRUE(fake->Device(Board(1).path)->WaitUntilOpenAttempts(1));
  // The user may fix the permissions and plug it in again.
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), board);
}

TEST_F(HidLibraryTest, DeviceThatCannotBeOpenedForAnotherReasonIsNotBlamedOnPermissions) {
  ConnectWith({Board(1)});
  fake->SetOpenError(Board(1).path, hidlib::OpenError::Other);
  EXPECT_EQ(library->SetReadNotify(library->GetHandle(0x0CBC, 0x0123), kLongTrue), kLongTrue);
  ASSERT_TRUE(fake->Device(Board(1).path)->WaitUntilOpenAttempts(1));
  // Waiting for the attempt is not enough, since the reader may still be dealing with the failure.
  // Joining it makes the empty list final.
  StopLibrary();
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(HidLibraryTest, SwitchingOnDoesNotWaitForTheDeviceToOpen) {
  ConnectWith({Board(1)});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  auto device = fake->Device(Board(1).path);
  // Held before reading is switched on, so the reader is sure to get stuck in the open. If the
  // switch-on waited for the open, it could not return here.
  device->HoldOpen(true);
  EXPECT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  // Back while the open is still under way on the reader's thread.
  EXPECT_TRUE(device->WaitUntilOpening());
  // Counts completed opens, so it stays 0 while the open is held.
  EXPECT_EQ(device->OpenCount(), 0);
  device->HoldOpen(false);
  device->Send({0x01});
  ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, board));
}

TEST_F(HidLibraryTest, ReportsWaitingAtTheOpenAreDrainedInOrder) {
  ConnectWith({Board(1)});
  const DeviceHandle board = library->GetHandle(0x0CBC, 0x0123);
  auto device = fake->Device(Board(1).path);
  device->HoldOpen(true);
  ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  ASSERT_TRUE(device->WaitUntilOpening());
  // More than one batch's worth, waiting before the first read.
  constexpr int kCount = 3 * HidLibrary::kBatch + 5;
  // All reports are in the device before the open is let through. The extra five make the last
  // batch a partial one. The values may wrap at 256, and the comparison below wraps in the same
  // way.
  for (int i = 0; i < kCount; ++i) device->Send({static_cast<std::uint8_t>(i)});
  device->HoldOpen(false);
  ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, board, kCount));
  for (int i = 0; i < kCount; ++i) {
    std::array<std::uint8_t, 2> buffer{};
    ASSERT_EQ(library->Read(board, buffer.data(), 2), kLongTrue);
    EXPECT_EQ(buffer[1], static_cast<std::uint8_t>(i));
  }
}

TEST_F(HidLibraryReadTest, ReportLongerThanTheRecordKeepsWhatReadCanHandOut) {
  SendAndWait(std::vector<std::uint8_t>(1000, 0x5A));
  std::vector<std::uint8_t> buffer(1000, 0xEE);
  ASSERT_EQ(library->Read(board, buffer.data(), 1000), kLongTrue);
  EXPECT_EQ(buffer[0], 0x00);
  // 67 report bytes after the zero id make 68 bytes written out of 1000 sent. The rest of the
  // report is dropped, and the buffer beyond the record keeps its filler.
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), 67);
  EXPECT_EQ(buffer[ReportRecord::kCapacity], 0xEE);
}

// --- failures that are not an unplug ------------------------------------------

TEST_F(HidLibraryReadTest, InterruptedReadsAreReadAgainWithoutDetaching) {
  SendAndWait({0x01});
  // A signal, then failures in a row of a device that is still there.
  for (int i = 0; i < 5; ++i) device->InterruptRead();
  // Arriving at all proves that the reader survived the failures, and the first report is still
  // queued ahead of this one.
  SendAndWait({0x02});
  EXPECT_EQ(poster.Count(HID_DETACHED, board), 0u);
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), board);
  EXPECT_THAT(ReadAll(2), ElementsAre(0x00, 0x01));
  EXPECT_THAT(ReadAll(2), ElementsAre(0x00, 0x02));
  // The remove event still detaches (posted by whichever thread is posting).
  fake->Remove(Board(1).key);
  EXPECT_TRUE(poster.WaitFor(HID_DETACHED, board));
  StopLibrary();
  EXPECT_EQ(poster.Count(HID_DETACHED, board), 1u);
}

// --- lost reports -------------------------------------------------------------

class HidLibraryLossTest : public HidLibraryTest {
 protected:
  // Not done in SetUp, because the tests first set the counter position or the queue limit on the
  // library, before any device is connected.
  void Start() {
    ConnectWith({Board(1)});
    board = library->GetHandle(0x0CBC, 0x0123);
    device = fake->Device(Board(1).path);
    ASSERT_EQ(library->SetReadNotify(board, kLongTrue), kLongTrue);
  }
  // High byte first: 0x0003 becomes 00 03. With the id in front, the counter starts at index 1,
  // which is the value the tests hand to WatchCounter.
  static std::vector<std::uint8_t> Counted(std::uint16_t counter) {
    // Without the report id: bytes 0-1 here are 1-2 once it is in front.
    return {static_cast<std::uint8_t>(counter >> 8), static_cast<std::uint8_t>(counter)};
  }
  // Losses are told from another thread at some later time, so this polls a fresh copy of the
  // list, 1000 times 10 ms or about ten seconds, before giving up.
  bool DiagnosticSays(const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      for (const auto& line : Diagnostics()) {
        if (line.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  DeviceHandle board = 0;
  std::shared_ptr<test::FakeDevice> device;
};

TEST_F(HidLibraryLossTest, GapsInTheBoardsCounterAreCountedAndTold) {
  library->WatchCounter(1);
  Start();
  // FFFF to 0000 is the counter wrapping and no loss. 0000 to 0003 skips 1 and 2, which makes the
  // two lost reports. All five that did arrive are still announced.
  for (int c : {0xFFFE, 0xFFFF, 0x0000, 0x0003, 0x0004})
    device->Send(Counted(static_cast<std::uint16_t>(c)));
  ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, board, 5));
  EXPECT_TRUE(DiagnosticSays("lost 2 reports"));
  EXPECT_EQ(library->LostReports(hidlib::LossCause::CounterGap), 2u);
  EXPECT_EQ(library->LostReports(hidlib::LossCause::QueueFull), 0u);
}

TEST_F(HidLibraryLossTest, AFullQueueKeepsTheOldestReportsAndTellsTheRest) {
  library->LimitQueue(4);
  Start();
  // Nothing is read meanwhile, so reports 0 to 3 fill the queue and 4 and 5 find no room. What is
  // already queued is not pushed out by newer reports.
  for (std::uint8_t i = 0; i < 6; ++i) device->Send({i});
  EXPECT_TRUE(DiagnosticSays("2 found the window's queue full"));
  EXPECT_EQ(library->LostReports(hidlib::LossCause::QueueFull), 2u);
  // Every announced report can be read; none more.
  EXPECT_EQ(poster.Count(HID_DATA_READY, board), 4u);
  for (std::uint8_t i = 0; i < 4; ++i) {
    std::array<std::uint8_t, 2> buffer{};
    ASSERT_EQ(library->Read(board, buffer.data(), 2), kLongTrue);
    EXPECT_EQ(buffer[1], i);
  }
  std::array<std::uint8_t, 2> buffer{};
  EXPECT_EQ(library->Read(board, buffer.data(), 2), kLongFalse);
}

TEST_F(HidLibraryLossTest, NoLossNoWord) {
  library->WatchCounter(1);
  Start();
  // Consecutive from the first report on, which itself has no predecessor and must not count as a
  // gap.
  for (std::uint16_t c = 0; c < 200; ++c) device->Send(Counted(c));
  ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, board, 200));
  StopLibrary();
  EXPECT_TRUE(Diagnostics().empty());
}

// --- unplugging while reading ----------------------------------------------

TEST_F(HidLibraryReadTest, ReadErrorThenRemoveDetachesOnce) {
  device->FailReads();
  // A lasting read error makes the reader detach the device by itself, without a remove event.
  ASSERT_TRUE(poster.WaitFor(HID_DETACHED, board));
  // The device is already out of the lookup when the detach message is posted, so whoever receives
  // the message cannot find it any more.
  EXPECT_EQ(library->GetHandle(0x0CBC, 0x0123), 0u);
  fake->Remove(Board(1).key);
  // The change message follows the detach and may still be under way on the reader's thread.
  // Joining comes first so that the full list can be compared.
  StopLibrary();
  EXPECT_EQ(poster.Count(HID_DETACHED, board), 1u);
  EXPECT_THAT(poster.All(), ElementsAre(Event(HID_DETACHED, board), Event(HID_CHANGED, board)));
  EXPECT_EQ(device->OpenNow(), 0);
}

TEST_F(HidLibraryReadTest, RemoveThenReadErrorDetachesOnce) {
  device->HoldReads(true);
  ASSERT_TRUE(device->WaitUntilReading());
  // Comes while the reader is inside a read, so it has to detach without waiting for that read to
  // end.
  fake->Remove(Board(1).key);
  device->FailReads();  // what the read that was running sees
  ASSERT_TRUE(device->WaitUntilClosed());
  StopLibrary();
  EXPECT_THAT(poster.All(), ElementsAre(Event(HID_DETACHED, board), Event(HID_CHANGED, board)));
  EXPECT_EQ(device->OpenNow(), 0);
}

TEST_F(HidLibraryReadTest, ReportReadAfterTheRemoveIsNotAnnounced) {
  device->HoldReads(true);
  ASSERT_TRUE(device->WaitUntilReading());
  fake->Remove(Board(1).key);
  // Handed to a reader whose device was detached during the read. The reader must notice this
  // afterwards and drop the report instead of announcing it for a detached device.
  device->Send({0x01});
  ASSERT_TRUE(device->WaitUntilClosed());
  StopLibrary();
  EXPECT_EQ(poster.Count(HID_DATA_READY, board), 0u);
}

TEST_F(HidLibraryReadTest, ReportsAnnouncedBeforeTheDetachStayReadable) {
  SendAndWait({0x01});
  SendAndWait({0x02});
  device->FailReads();
  ASSERT_TRUE(poster.WaitFor(HID_DETACHED, board));
  // Detaching ends the reading but keeps the queue, so messages already posted can still be
  // answered with their reports.
  EXPECT_THAT(ReadAll(2), ElementsAre(0x00, 0x01));
  EXPECT_THAT(ReadAll(2), ElementsAre(0x00, 0x02));
  EXPECT_TRUE(ReadAll(2).empty());
}

TEST_F(HidLibraryReadTest, ReplugGetsANewHandleAndReadsAgain) {
  fake->Remove(Board(1).key);
  // Same place in the device tree, a new node (the old one is dead).
  hidlib::DeviceInfo replugged = Board(1);
  replugged.path = "/dev/hidraw9";
  // The key is the same as before and the path is new. The device must get a fresh handle and be
  // opened at the new path, which the report sent there proves.
  const DeviceHandle again = AddAndGetHandle(replugged);
  ASSERT_NE(again, board);
  ASSERT_EQ(library->SetReadNotify(again, kLongTrue), kLongTrue);
  fake->Device(replugged.path)->Send({0x07});
  ASSERT_TRUE(poster.WaitFor(HID_DATA_READY, again));
  EXPECT_EQ(poster.Count(HID_DATA_READY, board), 0u);
}

TEST_F(HidLibraryReadTest, StoppingTheLibraryClosesEveryDeviceAndPostsNothingMore) {
  hidlib::DeviceInfo second = Board(2);
  const DeviceHandle other = AddAndGetHandle(second);
  ASSERT_EQ(library->SetReadNotify(other, kLongTrue), kLongTrue);
  auto otherDevice = fake->Device(second.path);
  ASSERT_TRUE(otherDevice->WaitUntilOpen());
  // Both devices must have been open, or finding them closed at the end would prove nothing.
  ASSERT_TRUE(device->WaitUntilOpen());
  // Drops the messages of attaching the second board, so that what is left at the end could only
  // come from the time of stopping. Stopping closes the devices but does not announce them as
  // detached.
  poster.Clear();
  StopLibrary();
  EXPECT_EQ(device->OpenNow(), 0);
  EXPECT_EQ(otherDevice->OpenNow(), 0);
  EXPECT_TRUE(poster.All().empty());
}

}  // namespace
}  // namespace capmon
