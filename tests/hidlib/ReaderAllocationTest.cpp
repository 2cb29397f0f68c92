// A device's reader threads allocate nothing per report once the queues have
// grown to the run's deepest backlog. This program replaces operator new to
// count what every thread but the test's own allocates, so it is a program
// of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "CountingAllocator.h"
#include "FakeDeviceSource.h"
#include "hidlib/HidLibrary.h"

namespace capmon {
namespace {

TEST(ReaderAllocation, NothingPerReportInTheSteadyState) {
  test::t_counting = test::Counting::Exempt;
  test::g_countOtherThreads = true;
  std::atomic<std::size_t> posted{0};
  auto source = std::make_unique<test::FakeDeviceSource>();
  test::FakeDeviceSource& fake = *source;
  hidlib::DeviceInfo info;
  info.key = "/sys/devices/board/hidraw/hidraw0";
  info.path = "/dev/hidraw0";
  info.vendorId = 0x0CBC;
  info.productId = 0x0123;
  fake.present = {info};
  HidLibrary library(
      [&posted](WindowHandle, std::uint32_t, std::uint32_t wParam, std::uint32_t) {
        if (wParam == HID_DATA_READY) posted.fetch_add(1, std::memory_order_relaxed);
        return true;
      },
      std::move(source), [](const std::string&) {});
  library.WatchCounter(1);
  ASSERT_EQ(library.Connect(1), kLongTrue);
  const DeviceHandle board = library.GetHandle(0x0CBC, 0x0123);
  auto device = fake.Device(info.path);
  ASSERT_EQ(library.SetReadNotify(board, kLongTrue), kLongTrue);
  ASSERT_TRUE(device->WaitUntilOpen());

  std::size_t sent = 0;
  std::vector<std::uint8_t> buffer(68);
  // Bursts of up to three batches, each read back before the next.
  auto run = [&](std::size_t reports) {
    for (std::size_t done = 0; done < reports;) {
      const std::size_t burst = 1 + done % (3 * HidLibrary::kBatch);
      for (std::size_t i = 0; i < burst; ++i, ++sent)
        device->Send({static_cast<std::uint8_t>(sent >> 8), static_cast<std::uint8_t>(sent)});
      while (posted.load() < sent) std::this_thread::yield();
      while (library.Read(board, buffer.data(), 68) != kLongFalse) {
      }
      done += burst;
    }
  };
  run(20000);  // the queues grow to the deepest burst
  const long before = test::g_allocations.load();
  run(20000);
  EXPECT_EQ(test::g_allocations.load() - before, 0) << "allocations by the reader threads";
  EXPECT_EQ(library.LostReports(hidlib::LossCause::CounterGap), 0u);
}

}  // namespace
}  // namespace capmon
