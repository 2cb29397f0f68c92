/*
 * Drives the simulated board through its public calls and compares what comes back with a
 * separately built SensorModel of the same seed and rate. Connect makes the board answer as
 * attached, SetReadNotify starts and stops the stream, each queued report is announced by one
 * HID_DATA_READY, and Read takes the oldest report off the queue. HidEventRecorder stands in for
 * the window and collects the posts while the test thread goes on, so tests wait on the recorder
 * or stop the stream before they rely on a count.
 */
#include "hidlib/SimulatedBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HidEventRecorder.h"

namespace capmon {
namespace {

using namespace std::chrono_literals;
using test::HidEventRecorder;
using test::Posted;

// An arbitrary value: the recorder takes the posts, so no window has to exist behind it.
constexpr WindowHandle kWindow = 0x1234;
constexpr DeviceHandle kBoard = SimulatedBoard::kHandle;

TEST(SimulatedBoardOptions, RejectsRatesOutsideTheRange) {
  HidEventRecorder poster;
  // NaN compares false with everything, so a plain hz <= 0 check would let it through. The last
  // value lies 0.01 % above the limit.
  for (double hz : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::infinity(), SimulatedBoard::kMaxHz * 1.0001}) {
    SCOPED_TRACE(hz);
    EXPECT_THROW(SimulatedBoard(poster.Fn(), {hz, 1}), std::invalid_argument);
  }
  // The limit itself is accepted, which together with the value just above it pins the range as
  // inclusive.
  EXPECT_NO_THROW(SimulatedBoard(poster.Fn(), {SimulatedBoard::kMaxHz, 1}));
  EXPECT_THROW(SimulatedBoard(PostMessageFn{}, {}), std::invalid_argument);
}

class SimulatedBoardTest : public testing::Test {
 protected:
  // Seed 5, and 1000 reports a second unless a subclass passes another rate. Tests that check
  // contents build their own SensorModel from the same two numbers.
  explicit SimulatedBoardTest(double hz = 1000) : board(poster.Fn(), {hz, 5}) {}

  // Lets `count` reports be queued, then stops the stream.
  void QueueReports(std::size_t count) {
    ASSERT_EQ(board.SetReadNotify(kBoard, kLongTrue), kLongTrue);
    ASSERT_TRUE(poster.WaitForEventCount(HID_DATA_READY, count, 5s));
    // More than `count` reports may be queued by the time the stream stops, so callers take the
    // real number from the recorder.
    board.SetReadNotify(kBoard, kLongFalse);
  }

  // Must stay declared before the board: the board's initializer calls poster.Fn(), and reverse
  // destruction keeps the recorder alive while a board that is still streaming shuts down.
  HidEventRecorder poster;
  SimulatedBoard board;
};

TEST_F(SimulatedBoardTest, ConnectAnnouncesTheBoard) {
  EXPECT_EQ(board.Connect(kWindow), kLongTrue);
  // The whole list is compared, so the order counts and a third message would fail.
  const std::vector<Posted> expected = {{kWindow, WM_DEVICE_EVENT, HID_ATTACHED, kBoard},
                                        {kWindow, WM_DEVICE_EVENT, HID_CHANGED, kBoard}};
  EXPECT_EQ(poster.All(), expected);
  // GetHandle answers 0 for no match, so a real handle must differ from it.
  EXPECT_NE(kBoard, 0u);
}

TEST_F(SimulatedBoardTest, IdsAndHandle) {
  // Not attached before Connect.
  EXPECT_EQ(board.GetVendorID(kBoard), 0u);
  EXPECT_EQ(board.GetHandle(0x0CBC, 0x0123), 0u);
  board.Connect(kWindow);

  EXPECT_EQ(board.GetVendorID(kBoard), 0x0CBCu);
  EXPECT_EQ(board.GetProductID(kBoard), 0x0123u);
  EXPECT_EQ(board.GetHandle(0x0CBC, 0x0123), kBoard);
  // One wrong id at a time: vendor and product must both match.
  EXPECT_EQ(board.GetHandle(0x0CBC, 0x0124), 0u);
  EXPECT_EQ(board.GetHandle(0x0CBD, 0x0123), 0u);
  for (DeviceHandle unknown : {DeviceHandle{0}, kBoard + 1}) {
    EXPECT_EQ(board.GetVendorID(unknown), 0u);
    EXPECT_EQ(board.GetProductID(unknown), 0u);
  }
}

using TextFn = LongBool (SimulatedBoard::*)(DeviceHandle, char*, std::uint32_t);

struct TextCase {
  const char* name;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name; without it, a
  // failure would dump the struct's bytes.
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
  TextFn fn;
  DeviceHandle device;
  std::uint32_t size;
  std::string written;  // what lands at the buffer's start, terminator included
  LongBool result;
};

class SimulatedBoardText : public SimulatedBoardTest,
                           public testing::WithParamInterface<TextCase> {};

TEST_P(SimulatedBoardText, WritesWithinTheSize) {
  const TextCase& c = GetParam();
  board.Connect(kWindow);
  constexpr char kGuard = '#';
  // At 300 bytes this is longer than the largest size passed, 255, which leaves 45 guard bytes to
  // reveal an overrun.
  std::array<char, 300> buffer;
  buffer.fill(kGuard);
  EXPECT_EQ((board.*c.fn)(c.device, buffer.data(), c.size), c.result);
  std::string expected = c.written;
  // Bytes the call must leave alone are expected to hold the guard: size 5 gives "Glim" and a
  // terminator, then 295 guard bytes.
  expected.resize(buffer.size(), kGuard);
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), expected);
}

using namespace std::string_literals;
// The s suffix keeps the trailing \0, which a conversion from a plain literal would drop.
// "SIM-0001" has 8 characters, so 9 bytes hold it whole and 8 cut it to "SIM-000". A cut string
// still counts as success; size 0 and unknown handles give kLongFalse and leave the buffer as it
// was.
INSTANTIATE_TEST_SUITE_P(
    Strings, SimulatedBoardText,
    testing::Values(
        TextCase{"ProductName", &SimulatedBoard::GetProductName, kBoard, 255,
                 "Glimmerton Cap. Sensor\0"s, kLongTrue},
        TextCase{"SerialNumber", &SimulatedBoard::GetSerialNumber, kBoard, 255, "SIM-0001\0"s,
                 kLongTrue},
        TextCase{"VendorName", &SimulatedBoard::GetVendorName, kBoard, 255,
                 "Glimmerton Simulations\0"s, kLongTrue},
        TextCase{"SizeZeroWritesNothing", &SimulatedBoard::GetProductName, kBoard, 0, "",
                 kLongFalse},
        TextCase{"SizeOneOnlyTerminates", &SimulatedBoard::GetProductName, kBoard, 1, "\0"s,
                 kLongTrue},
        TextCase{"ShortBufferCuts", &SimulatedBoard::GetProductName, kBoard, 5, "Glim\0"s,
                 kLongTrue},
        TextCase{"ExactFit", &SimulatedBoard::GetSerialNumber, kBoard, 9, "SIM-0001\0"s, kLongTrue},
        TextCase{"OneShortOfFit", &SimulatedBoard::GetSerialNumber, kBoard, 8, "SIM-000\0"s,
                 kLongTrue},
        TextCase{"UnknownHandleUntouched", &SimulatedBoard::GetProductName, kBoard + 1, 255, "",
                 kLongFalse},
        TextCase{"HandleZeroUntouched", &SimulatedBoard::GetVendorName, 0, 255, "", kLongFalse}),
    [](const testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

TEST_F(SimulatedBoardTest, ReportsFlowOnlyWhileNotifyIsOn) {
  board.Connect(kWindow);
  // About 50 periods at 1000 Hz, time enough for a stream that Connect had started by itself to
  // show.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(poster.CountOf(HID_DATA_READY), 0u);
  std::array<std::uint8_t, 4> untouched = {1, 2, 3, 4};
  EXPECT_EQ(board.Read(kBoard, untouched.data(), untouched.size()), kLongFalse);
  EXPECT_EQ(untouched, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

  QueueReports(10);
  const std::size_t posted = poster.CountOf(HID_DATA_READY);
  // The count was taken after switching off returned, so even one late post during these 50
  // periods would show.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(poster.CountOf(HID_DATA_READY), posted);
  for (const auto& m : poster.All()) {
    if (m.event == HID_DATA_READY) {
      EXPECT_EQ(m.window, kWindow);
      EXPECT_EQ(m.device, kBoard);
    }
  }

  // Every announced report can be read, and only those.
  SimulatedReport r{};
  for (std::size_t i = 0; i < posted; ++i) {
    ASSERT_EQ(board.Read(kBoard, r.data(), r.size()), kLongTrue) << "report " << i;
    // Numbering starts at 0, and bytes 1 and 2 hold the counter, high byte first.
    EXPECT_EQ(r[1] << 8 | r[2], i);
  }
  EXPECT_EQ(board.Read(kBoard, r.data(), r.size()), kLongFalse);
  // Another handle gets nothing.
  QueueReports(1);
  EXPECT_EQ(board.Read(kBoard + 1, r.data(), r.size()), kLongFalse);
}

TEST_F(SimulatedBoardTest, SwitchingOnAgainGoesOnWithTheNextReport) {
  board.Connect(kWindow);
  QueueReports(3);
  const std::size_t firstRun = poster.CountOf(HID_DATA_READY);
  // The wait counts posts since the start of the test, so the second run asks for three more than
  // the first one left.
  QueueReports(firstRun + 3);
  const SensorModel model(5, 1000);
  SimulatedReport r{};
  // Both runs are read in one pass, since stopping neither empties the queue nor restarts the
  // numbering. If the first run left 4 reports, numbers 0 to 3, the second must begin with number
  // 4.
  for (std::size_t i = 0; i < poster.CountOf(HID_DATA_READY); ++i) {
    ASSERT_EQ(board.Read(kBoard, r.data(), r.size()), kLongTrue);
    EXPECT_EQ(r, model.Report(i)) << "report " << i;
  }
}

struct CutCase {
  const char* name;
  friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
  std::uint32_t size;
};

class SimulatedBoardRead : public SimulatedBoardTest,
                           public testing::WithParamInterface<CutCase> {};

// A read never writes past the size it was given, and a cut read still takes
// its report off the queue.
TEST_P(SimulatedBoardRead, CopiesAtMostSize) {
  board.Connect(kWindow);
  QueueReports(2);
  const SensorModel model(5, 1000);
  constexpr std::uint8_t kGuard = 0xA5;
  // Eight guard bytes lie before the target and, at the largest size of 68, 24 after it, so a
  // stray write on either side is seen.
  constexpr std::size_t kLead = 8;
  std::array<std::uint8_t, 100> buffer;
  buffer.fill(kGuard);
  EXPECT_EQ(board.Read(kBoard, buffer.data() + kLead, GetParam().size), kLongTrue);

  std::array<std::uint8_t, 100> expected;
  expected.fill(kGuard);
  const SimulatedReport first = model.Report(0);
  // The smaller of the two lengths decides: size 5 copies 5 bytes, size 68 only the report's own
  // 17, and size 0 none, though that read succeeds too.
  std::copy_n(first.begin(), std::min<std::size_t>(GetParam().size, first.size()),
              expected.begin() + kLead);
  EXPECT_EQ(buffer, expected);

  // What did not fit of report 0 is dropped: this read starts with report 1, not with leftover
  // bytes.
  SimulatedReport next{};
  ASSERT_EQ(board.Read(kBoard, next.data(), next.size()), kLongTrue);
  EXPECT_EQ(next, model.Report(1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SimulatedBoardRead,
                         testing::Values(CutCase{"Zero", 0}, CutCase{"One", 1}, CutCase{"Five", 5},
                                         CutCase{"OneShort", 16}, CutCase{"Exact", 17},
                                         CutCase{"Roomy", 68}),
                         [](const testing::TestParamInfo<CutCase>& p) {
                           return std::string(p.param.name);
                         });

// At a rate with a hundred seconds between reports, switching off and
// destruction must not wait for the next one.
class SimulatedBoardSlow : public SimulatedBoardTest {
 protected:
  SimulatedBoardSlow() : SimulatedBoardTest(0.01) {}
};

TEST_F(SimulatedBoardSlow, StopsWithoutWaitingForThePeriod) {
  board.Connect(kWindow);
  const auto start = std::chrono::steady_clock::now();
  QueueReports(1);  // report 0 is due at once
  board.SetReadNotify(kBoard, kLongTrue);
  // Gives the stream time to settle into its long wait, so that switching off has a wait to
  // interrupt.
  std::this_thread::sleep_for(20ms);
  board.SetReadNotify(kBoard, kLongFalse);
  board.SetReadNotify(kBoard, kLongTrue);
  // Far below the 100 s period, so sitting out a single wait would fail, yet with ample room for a
  // slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // The destructor runs while the stream is on: the test would hang here.
}

// The way the program consumes the board: one Read per HID_DATA_READY, on a
// thread of its own, while the board streams at a high rate.
TEST(SimulatedBoardStream, HighRateDeliversEveryReportOnceInOrder) {
  constexpr double kHz = 20000;
  constexpr std::uint64_t kSeed = 9;
  HidEventRecorder poster;
  SimulatedBoard board(poster.Fn(), {kHz, kSeed});
  board.Connect(kWindow);

  std::atomic<bool> finished = false;
  // The consumer alone touches these two until join, and the test thread only afterwards, so they
  // need no lock.
  std::vector<SimulatedReport> received;
  std::size_t failedReads = 0;
  std::thread consumer([&] {
    std::size_t next = 0;
    for (;;) {
      // Must be read before the wait. If it was already true, no post can follow, and an empty
      // wait means that all messages were taken. Read after the wait, it could hide a post that
      // arrived in between.
      const bool allPosted = finished.load();
      const auto message = poster.WaitForIndex(next, 100ms);
      if (!message) {
        if (allPosted) return;
        continue;
      }
      ++next;
      // The messages from Connect sit in the same list and are stepped over here.
      if (message->event != HID_DATA_READY) continue;
      SimulatedReport r{};
      if (board.Read(message->device, r.data(), r.size()) == kLongTrue)
        received.push_back(r);
      else
        ++failedReads;
    }
  });

  const auto start = std::chrono::steady_clock::now();
  board.SetReadNotify(kBoard, kLongTrue);
  std::this_thread::sleep_for(2s);
  board.SetReadNotify(kBoard, kLongFalse);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Set only after the stream was switched off; the consumer relies on this order to know that the
  // list is final.
  finished = true;
  consumer.join();

  const std::size_t posted = poster.CountOf(HID_DATA_READY);
  EXPECT_EQ(failedReads, 0u);
  ASSERT_EQ(received.size(), posted);
  // The schedule never runs ahead of the clock and keeps up with it.
  const double expected = kHz * elapsed.count();
  // Report 0 is due at once, hence the extra one: 2 s at 20000 Hz allow 40001 reports.
  EXPECT_LE(static_cast<double>(posted), expected + 1);
  EXPECT_GE(static_cast<double>(posted), 0.95 * expected);

  const SensorModel model(kSeed, kHz);
  for (std::size_t i = 0; i < received.size(); ++i) {
    // The counter has 16 bits and would wrap at report 65536, about 3.3 s into the stream, should
    // the sleep run that long.
    ASSERT_EQ(received[i][1] << 8 | received[i][2], i & 0xFFFF) << "report " << i;
    ASSERT_EQ(received[i], model.Report(i)) << "report " << i;
  }
  SimulatedReport r{};
  EXPECT_EQ(board.Read(kBoard, r.data(), r.size()), kLongFalse);
}

}  // namespace
}  // namespace capmon

namespace capmon {
namespace {

// A window that takes nothing: the queue stops at its limit, every posted
// message still finds its report, and the loss is told rather than hidden.
TEST(SimulatedBoardQueue, AFullQueueLosesNewReportsAndSaysSo) {
  HidEventRecorder poster;
  std::mutex mutex;
  std::vector<std::string> told;
  // The queue holds 32 reports here. The recorder, mutex and list are declared first so that they
  // outlive the board, whose callbacks refer to them.
  SimulatedBoard board(poster.Fn(), {20000, 3}, 32, [&](const std::string& line) {
    std::lock_guard lock(mutex);
    told.push_back(line);
  });
  board.Connect(kWindow);
  board.SetReadNotify(kBoard, kLongTrue);
  // Nothing reads, so at 20000 Hz the queue fills in about 1.6 ms and 100 losses take some 5 ms
  // more. The deadline only bounds a failing run.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (board.LostReports() < 100 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  board.SetReadNotify(kBoard, kLongFalse);
  EXPECT_GE(board.LostReports(), 100u);
  // A lost report is not announced, as its message would lead the window to a Read that finds
  // nothing.
  EXPECT_EQ(poster.CountOf(HID_DATA_READY), 32u);
  const SensorModel model(3, 20000);
  for (std::uint64_t n = 0; n < 32; ++n) {
    SimulatedReport r{};
    ASSERT_EQ(board.Read(kBoard, r.data(), r.size()), kLongTrue);
    EXPECT_EQ(r, model.Report(n)) << "the oldest are kept";
  }
  std::lock_guard lock(mutex);
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.front().find("found the window's queue full"), std::string::npos);
}

}  // namespace
}  // namespace capmon
