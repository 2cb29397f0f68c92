// Any bytes, any length, as reports of a device: through the HID library's
// reader, its queue and Read (into buffers of any size, exactly as large as
// told), and through the device event handler and the decoder into a form.
// What comes out must be what went in, cut to what the buffer holds.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "FakeDeviceSource.h"
#include "RecordingForm.h"
#include "device/DeviceEventHandler.h"
#include "hidlib/HidLibrary.h"

namespace {

using namespace capmon;

// Built once: a reader thread per input would make the fuzzer crawl.
struct Rig {
  Rig() {
    auto source = std::make_unique<test::FakeDeviceSource>();
    hidlib::DeviceInfo info;
    info.key = "/sys/devices/board/hidraw/hidraw0";
    info.path = "/dev/hidraw0";
    info.vendorId = 0x0CBC;
    info.productId = 0x0123;
    source->present = {info};
    device = source->Device(info.path);
    library = std::make_unique<HidLibrary>(
        [this](WindowHandle, std::uint32_t, std::uint32_t wParam, std::uint32_t) {
          if (wParam == HID_DATA_READY) posted.fetch_add(1);
          return true;
        },
        std::move(source), [](const std::string&) {});
    library->WatchCounter(1);
    library->Connect(1);
    board = library->GetHandle(0x0CBC, 0x0123);
    library->SetReadNotify(board, kLongTrue);
  }

  std::atomic<std::size_t> posted{0};
  std::shared_ptr<test::FakeDevice> device;
  std::unique_ptr<HidLibrary> library;
  DeviceHandle board = 0;
};

[[noreturn]] void Fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  FuzzedDataProvider input(data, size);
  // Taken before the first report goes: the reader may announce it at once.
  const std::size_t before = rig.posted.load();
  std::vector<std::vector<std::uint8_t>> sent;
  while (input.remaining_bytes() > 0 && sent.size() < 300) {
    sent.push_back(
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 200)));
    rig.device->Send(sent.back());
  }
  // Every report is announced, none lost, within a time no healthy run needs.
  const std::size_t expected = before + sent.size();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (rig.posted.load() < expected) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(
          stderr, "%zu of %zu reports announced; lost: %llu counter, %llu queue\n",
          rig.posted.load() - before, sent.size(),
          static_cast<unsigned long long>(rig.library->LostReports(hidlib::LossCause::CounterGap)),
          static_cast<unsigned long long>(rig.library->LostReports(hidlib::LossCause::QueueFull)));
      Fail();
    }
    std::this_thread::yield();
  }

  test::RecordingForm form;
  DeviceEventHandler handler(*rig.library, form);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const std::vector<std::uint8_t>& report = sent[i];
    // What the library keeps: the id 0 in front, then as much as fits.
    std::vector<std::uint8_t> kept{0};
    kept.insert(kept.end(), report.begin(),
                report.begin() + static_cast<std::ptrdiff_t>(
                                     std::min(report.size(), ReportRecord::kCapacity - 1)));
    if (i % 2 == 0) {
      // A buffer of exactly the size told, so that a write past it is caught.
      const std::size_t told = report.empty() ? 0 : report[0] % 80;
      std::unique_ptr<std::uint8_t[]> buffer(told == 0 ? nullptr : new std::uint8_t[told]);
      if (rig.library->Read(rig.board, buffer.get(), static_cast<std::uint32_t>(told)) != kLongTrue)
        Fail();
      const std::size_t n = std::min(told, kept.size());
      if (!std::equal(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), buffer.get()))
        Fail();
    } else {
      TMessage msg{WM_DEVICE_EVENT, HID_DATA_READY, rig.board, 0};
      if (!handler.Handle(msg)) Fail();
      if (!std::equal(kept.begin(), kept.end(), form.report.begin())) Fail();
      if (form.memoLines.back().size() != 52 || form.appends.size() % 5 != 0) Fail();
    }
  }
  return 0;
}
