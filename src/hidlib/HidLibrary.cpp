#include "hidlib/HidLibrary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "hidlib/RecordRing.h"
#include "hidlib/UdevHidSource.h"
#include "platform/IntToHex.h"
#include "platform/Windows1252.h"

namespace capmon {

// Two threads per device: the drainer (`thread`) opens the device and only
// reads it, into `ring`; the poster takes from there into the device's queue
// and posts. Only the poster takes locks that the caller's threads take too.
struct HidLibrary::Reader {
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  std::thread thread;
  std::thread poster;
  hidlib::RecordRing ring{kRingSlots};
  // Reports read while every slot of the ring was taken.
  std::atomic<std::uint64_t> dropped{0};
  // Set by the drainer once it reads no more; `gone` first when the device
  // has gone.
  std::atomic<bool> gone{false};
  std::atomic<bool> drained{false};
  Outbox outbox;  // the poster's, reused for every batch
};

namespace {

void PrintToStderr(const std::string& message) {
  std::fprintf(stderr, "capmon: %s\n", message.c_str());
  std::fflush(stderr);
}

std::string PermissionMessage(const hidlib::DeviceInfo& info) {
  return "no permission to open " + info.path + " (USB device " + IntToHex(info.vendorId, 4) + ":" +
         IntToHex(info.productId, 4) +
         "). Install the udev rule 70-capmon.rules (see README, \"Using capmon with a real "
         "board\"), then unplug the board and plug it in again.";
}

}  // namespace

HidLibrary::HidLibrary(PostMessageFn post)
    : HidLibrary(std::move(post), std::make_unique<hidlib::UdevHidSource>()) {}

HidLibrary::HidLibrary(PostMessageFn post, std::unique_ptr<hidlib::DeviceSource> source,
                       DiagnosticFn diagnostic)
    : m_post(std::move(post)),
      m_source(std::move(source)),
      m_diagnostic(diagnostic ? std::move(diagnostic) : DiagnosticFn(PrintToStderr)) {}

HidLibrary::~HidLibrary() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  // After this no more OnAdded/OnRemoved: nothing can start or retire a reader
  // behind our back.
  m_source->Stop();
  std::vector<std::shared_ptr<Reader>> readers;
  {
    std::lock_guard lock(m_mutex);
    for (auto& [handle, device] : m_devices) {
      if (device.reader) readers.push_back(std::exchange(device.reader, nullptr));
    }
    readers.insert(readers.end(), m_retired.begin(), m_retired.end());
    m_retired.clear();
  }
  for (auto& reader : readers) reader->stop = true;
  for (auto& reader : readers) {
    if (reader->thread.joinable()) reader->thread.join();
  }
}

void HidLibrary::SetReportTap(ReportTap* tap, std::uint16_t vendorId, std::uint16_t productId) {
  std::lock_guard lock(m_mutex);
  m_tap = {tap, vendorId, productId};
}

LongBool HidLibrary::Connect(WindowHandle window) {
  std::unique_lock lock(m_mutex);
  if (m_stopping) return kLongFalse;
  if (!m_connected) {
    // Under the lock: the source's first events wait until the devices present
    // now are in the table, so they are recognised as already known.
    auto present = m_source->Start(*this);
    if (!present) return kLongFalse;
    m_connected = true;
    for (const auto& info : *present) {
      if (!m_attached.contains(info.key)) Add(info);
    }
  }
  m_window = window;
  Outbox outbox;
  for (const auto& [handle, device] : m_devices) {
    if (device.attached) Queue(outbox, HID_ATTACHED, handle);
  }
  if (!outbox.empty()) Queue(outbox, HID_CHANGED, outbox.back().device);
  Post(lock, outbox);
  return kLongTrue;
}

std::uint32_t HidLibrary::GetVendorID(DeviceHandle device) {
  std::lock_guard lock(m_mutex);
  const Device* d = Find(device);
  return d ? d->info.vendorId : 0u;
}

std::uint32_t HidLibrary::GetProductID(DeviceHandle device) {
  std::lock_guard lock(m_mutex);
  const Device* d = Find(device);
  return d ? d->info.productId : 0u;
}

DeviceHandle HidLibrary::GetHandle(std::uint32_t vendorId, std::uint32_t productId) {
  std::lock_guard lock(m_mutex);
  // Handles only grow, so the first match in handle order is the oldest.
  for (const auto& [handle, device] : m_devices) {
    if (device.attached && device.info.vendorId == vendorId && device.info.productId == productId)
      return handle;
  }
  return 0;
}

LongBool HidLibrary::GetProductName(DeviceHandle device, char* buffer, std::uint32_t size) {
  return CopyString(device, &Device::product, buffer, size);
}

LongBool HidLibrary::GetSerialNumber(DeviceHandle device, char* buffer, std::uint32_t size) {
  return CopyString(device, &Device::serial, buffer, size);
}

LongBool HidLibrary::GetVendorName(DeviceHandle device, char* buffer, std::uint32_t size) {
  return CopyString(device, &Device::vendor, buffer, size);
}

LongBool HidLibrary::CopyString(DeviceHandle device, std::string Device::*field, char* buffer,
                                std::uint32_t size) {
  std::lock_guard lock(m_mutex);
  const Device* d = Find(device);
  if (d == nullptr || (buffer == nullptr && size != 0)) return kLongFalse;
  CopyText(d->*field, buffer, size);
  return kLongTrue;
}

LongBool HidLibrary::SetReadNotify(DeviceHandle device, LongBool enable) {
  JoinFinished();
  std::unique_lock lock(m_mutex);
  Device* d = Find(device);
  if (d == nullptr) return kLongFalse;
  if (enable == kLongFalse) {
    std::shared_ptr<Reader> reader = std::exchange(d->reader, nullptr);
    lock.unlock();
    if (reader) {
      reader->stop = true;
      if (reader->thread.joinable()) reader->thread.join();
    }
    return kLongTrue;
  }
  if (!d->attached || m_stopping) return kLongFalse;
  if (d->reader) return kLongTrue;
  try {
    auto reader = std::make_shared<Reader>();
    reader->outbox.reserve(kBatch);
    d->reader = reader;
    // Created under the lock, so `reader->thread` is set before the thread
    // can retire itself. Opening the device is the thread's first task: an
    // open can take tens of milliseconds, which the caller's (the window's)
    // thread must not wait for.
    reader->thread = std::thread([this, device, reader] { ReaderMain(device, reader); });
  } catch (const std::system_error&) {
    d->reader.reset();  // no thread or eventfd to be had: reading stays off
    return kLongFalse;
  }
  return kLongTrue;
}

LongBool HidLibrary::Read(DeviceHandle device, std::uint8_t* buffer, std::uint32_t size) {
  std::lock_guard lock(m_mutex);
  Device* d = Find(device);
  if (d == nullptr || d->reports.Empty() || (buffer == nullptr && size != 0)) return kLongFalse;
  const ReportRecord& report = d->reports.Front();
  const std::size_t n = std::min<std::size_t>(report.size, size);
  if (n != 0) std::memcpy(buffer, report.bytes.data(), n);
  d->reports.Pop();
  return kLongTrue;
}

void HidLibrary::OnAdded(const hidlib::DeviceInfo& info) {
  {
    std::unique_lock lock(m_mutex);
    // Already known: listed at Connect and announced again by the monitor.
    if (!m_stopping && !m_attached.contains(info.key)) {
      if (const DeviceHandle handle = Add(info); handle != 0) {
        Outbox outbox;
        Queue(outbox, HID_ATTACHED, handle);
        Queue(outbox, HID_CHANGED, handle);
        Post(lock, outbox);
      }
    }
  }
  JoinFinished();
}

void HidLibrary::OnRemoved(const std::string& key) {
  {
    std::unique_lock lock(m_mutex);
    const auto it = m_attached.find(key);
    // Unknown: never attached, or a failing read has detached it already.
    if (!m_stopping && it != m_attached.end()) {
      const DeviceHandle handle = it->second;
      Outbox outbox;
      Detach(handle, *Find(handle), outbox);
      Post(lock, outbox);
    }
  }
  JoinFinished();
}

void HidLibrary::ReaderMain(DeviceHandle handle, std::shared_ptr<Reader> reader) {
  hidlib::DeviceInfo info;
  {
    std::lock_guard lock(m_mutex);
    info = Find(handle)->info;
  }
  hidlib::OpenError error = hidlib::OpenError::None;
  std::unique_ptr<hidlib::DeviceReader> device = m_source->Open(info, error);
  if (!device) {
    bool report = false;
    {
      std::lock_guard lock(m_mutex);
      Device& d = *Find(handle);
      // A later SetReadNotify tries again. When the reader is no longer the
      // device's, whoever took it joins it.
      if (d.reader == reader) m_retired.push_back(std::exchange(d.reader, nullptr));
      if (error == hidlib::OpenError::PermissionDenied && !d.permissionReported) {
        d.permissionReported = true;
        report = true;
      }
    }
    if (report) m_diagnostic(PermissionMessage(info));
    reader->finished = true;
    return;
  }
  try {
    reader->poster = std::thread([this, handle, &r = *reader] { PostUntilDrained(handle, r); });
  } catch (const std::system_error&) {
    // No second thread: reading goes off again, as when the device cannot be
    // opened, and a later SetReadNotify tries again.
    std::lock_guard lock(m_mutex);
    Device& d = *Find(handle);
    if (d.reader == reader) m_retired.push_back(std::exchange(d.reader, nullptr));
  }
  if (reader->poster.joinable()) Drain(*reader, *device, info);
  reader->ring.Wake();
  if (reader->poster.joinable()) reader->poster.join();
  device.reset();  // closed by the thread that owns it
  reader->finished = true;
}

void HidLibrary::Drain(Reader& reader, hidlib::DeviceReader& device,
                       const hidlib::DeviceInfo& info) {
  // Reports without an id get the 0 in front, so byte 0 is always the id.
  const std::size_t skip = info.numberedReports ? 0 : 1;
  const std::chrono::milliseconds wait(kReadTimeoutMs);
  ReportRecord overflow;  // read into when the ring is full, to keep draining
  std::size_t inHand = 0;
  int failures = 0;
  while (!reader.stop) {
    ReportRecord* slot = reader.ring.Slot();
    ReportRecord& record = slot != nullptr ? *slot : overflow;
    // Wait only with nothing read since the last wake-up: a drained node
    // hands its batch over at once instead of holding it for the next report.
    const hidlib::ReadResult result = device.Read(
        std::span(record.bytes).subspan(skip), inHand == 0 ? wait : std::chrono::milliseconds(0));
    if (result.status == hidlib::ReadStatus::Report) {
      failures = 0;
      if (slot == nullptr) {
        reader.dropped.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      if (skip != 0) record.bytes[0] = 0;
      record.size = static_cast<std::uint8_t>(result.size + skip);
      record.received = std::chrono::steady_clock::now();
      reader.ring.Publish();
      if (++inHand < kBatch) continue;
    }
    if (inHand != 0) reader.ring.Wake();
    inHand = 0;
    if (result.status == hidlib::ReadStatus::Gone) {
      reader.gone = true;
      break;
    }
    // A failure right after another one is not a signal: the device may be
    // going (its remove event follows) or be busy. Do not spin meanwhile.
    if (result.status == hidlib::ReadStatus::Transient && ++failures > 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
  }
  reader.drained.store(true, std::memory_order_release);
}

void HidLibrary::PostUntilDrained(DeviceHandle handle, Reader& reader) {
  std::optional<hidlib::CounterWatch> counter;
  if (m_counterOffset) counter.emplace(*m_counterOffset);
  for (;;) {
    reader.ring.Wait(std::chrono::milliseconds(kReadTimeoutMs));
    // Read before the ring: whatever the drainer published before it stopped
    // is then in the ring already.
    const bool drained = reader.drained.load(std::memory_order_acquire);
    for (auto records = reader.ring.Readable(); !records.empty();
         records = reader.ring.Readable()) {
      records = records.first(std::min(records.size(), kBatch));
      if (counter) {
        for (const ReportRecord& record : records)
          m_loss.Count(hidlib::LossCause::CounterGap,
                       counter->Next(std::span(record.bytes.data(), record.size)));
      }
      QueueBatch(handle, reader, records);
      reader.ring.Consume(records.size());
    }
    m_loss.Count(hidlib::LossCause::QueueFull, reader.dropped.exchange(0));
    if (const std::string line = m_loss.Due(std::chrono::steady_clock::now()); !line.empty())
      m_diagnostic(line);
    if (drained) break;
  }
  if (reader.gone) OnReadError(handle, reader);
}

void HidLibrary::QueueBatch(DeviceHandle handle, Reader& reader,
                            std::span<const ReportRecord> batch) {
  std::unique_lock lock(m_mutex);
  Device& d = *Find(handle);
  // Read notification was switched off, or the device went, while these
  // reports were on their way: nobody asked for them any more.
  if (m_stopping || d.reader.get() != &reader) return;
  reader.outbox.clear();
  std::uint64_t dropped = 0;
  ReportTap* tap = m_tap.For(d.info);
  for (const ReportRecord& report : batch) {
    // The recording keeps every report, also one the window's full queue
    // has no room for.
    if (tap != nullptr) tap->OnReport(report.received, std::span(report.bytes.data(), report.size));
    if (d.reports.Push(report)) {
      Queue(reader.outbox, HID_DATA_READY, handle);
    } else {
      ++dropped;
    }
  }
  m_loss.Count(hidlib::LossCause::QueueFull, dropped);
  Post(lock, reader.outbox);
}

void HidLibrary::OnReadError(DeviceHandle handle, const Reader& reader) {
  std::unique_lock lock(m_mutex);
  Device& d = *Find(handle);
  // A device that fails to read is treated as gone; its remove event, before
  // or after this, then finds nothing to do.
  if (m_stopping || d.reader.get() != &reader || !d.attached) return;
  Outbox outbox;
  Detach(handle, d, outbox);
  Post(lock, outbox);
}

HidLibrary::Device* HidLibrary::Find(DeviceHandle handle) {
  const auto it = m_devices.find(handle);
  return it == m_devices.end() ? nullptr : &it->second;
}

DeviceHandle HidLibrary::Add(const hidlib::DeviceInfo& info) {
  // Handles are never given twice in a run; when they run out, further
  // devices are ignored rather than named by a used handle.
  if (m_nextHandle > std::numeric_limits<DeviceHandle>::max()) return 0;
  const auto handle = static_cast<DeviceHandle>(m_nextHandle++);
  Device device;
  device.info = info;
  device.reports = hidlib::ReportQueue(m_queueLimit);
  device.product = Utf8ToWindows1252(info.product);
  device.serial = Utf8ToWindows1252(info.serial);
  device.vendor = Utf8ToWindows1252(info.manufacturer);
  m_devices.emplace(handle, std::move(device));
  m_attached.emplace(info.key, handle);
  if (ReportTap* tap = m_tap.For(info)) tap->OnAttached(info.product, info.serial);
  return handle;
}

void HidLibrary::Detach(DeviceHandle handle, Device& device, Outbox& outbox) {
  device.attached = false;
  m_attached.erase(device.info.key);
  if (ReportTap* tap = m_tap.For(device.info)) tap->OnDetached();
  if (device.reader) {
    device.reader->stop = true;
    m_retired.push_back(std::exchange(device.reader, nullptr));
  }
  Queue(outbox, HID_DETACHED, handle);
  Queue(outbox, HID_CHANGED, handle);
}

void HidLibrary::Queue(Outbox& outbox, std::uint32_t event, DeviceHandle device) const {
  outbox.push_back({m_window, event, device});
}

void HidLibrary::Post(std::unique_lock<std::mutex>& lock, Outbox& outbox) {
  if (!m_stopping) m_unposted.insert(m_unposted.end(), outbox.begin(), outbox.end());
  // One thread posts at a time, everything in the order it was queued. The
  // others leave their messages to it rather than wait: a posting function
  // that calls back into the library, or a caller joining a reader that is
  // posting, cannot deadlock.
  if (m_posting) {
    lock.unlock();
    return;
  }
  m_posting = true;
  while (!m_unposted.empty() && !m_stopping) {
    // Swapped, not moved: both keep their capacity for the next time.
    m_sending.swap(m_unposted);
    lock.unlock();
    for (const Message& m : m_sending) m_post(m.window, WM_DEVICE_EVENT, m.event, m.device);
    lock.lock();
    m_sending.clear();
  }
  m_unposted.clear();
  m_posting = false;
  lock.unlock();
}

void HidLibrary::JoinFinished() {
  std::vector<std::shared_ptr<Reader>> joinable;
  {
    std::lock_guard lock(m_mutex);
    for (auto it = m_retired.begin(); it != m_retired.end();) {
      if ((*it)->finished) {
        joinable.push_back(std::move(*it));
        it = m_retired.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& r : joinable) {
    if (r->thread.joinable()) r->thread.join();
  }
}

}  // namespace capmon
