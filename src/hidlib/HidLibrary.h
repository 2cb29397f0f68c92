#pragma once

// The HID access library on Linux: the nine functions over a device source
// (udev + hidapi for real devices). Qt-free.
//
// Threads: the source's watcher thread reports attach and detach; one reader
// thread per device whose read notification is on owns that device and
// queues its reports. All of them only change the tables below under one
// lock and post messages; the caller's thread reads the tables through the
// nine functions. Messages are posted in the order the tables changed.
//
// Events: HID_ATTACHED then HID_CHANGED for every device that comes, and
// HID_DETACHED then HID_CHANGED for every device that goes, once, whether
// the system's remove event or a failing read tells first. HID_DATA_READY for
// every queued report; each one has its report waiting for Read(), even when
// the device has gone meanwhile.
//
// Reading: each device being read has a drainer thread that owns it and only
// reads it: until nothing more is waiting, then it waits. It keeps each report
// as a fixed-size record of what Read can hand out and hands them, without a
// lock, to the device's poster thread, which queues them in batches and posts.
// So no lock that the window's thread holds can keep the node from being
// drained. In the steady state nothing is allocated per report. Only a device that is gone ends its
// reader; a signal or another passing failure is read again. Reports that are lost where this can
// see it are told on the diagnostic function, at most once a second.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hid/cUSBInterface.h"
#include "hidlib/DeviceSource.h"
#include "hidlib/LossLog.h"
#include "hidlib/ReportQueue.h"
#include "hidlib/ReportTap.h"
#include "platform/PostMessageFn.h"

namespace capmon {

class HidLibrary final : public cUSBInterface, private hidlib::DeviceEvents {
 public:
  // Told once per device when it cannot be opened for lack of permission, and
  // of lost reports at most once a second.
  using DiagnosticFn = std::function<void(const std::string& message)>;

  // Real devices: udev for attach/detach, hidapi (hidraw) for reading.
  explicit HidLibrary(PostMessageFn post);
  // Any device source; `diagnostic` defaults to a line on stderr.
  HidLibrary(PostMessageFn post, std::unique_ptr<hidlib::DeviceSource> source,
             DiagnosticFn diagnostic = {});
  // Stops watching and reading; every thread of the library is joined when it
  // returns. Nothing that happens once it has begun is posted.
  ~HidLibrary() override;

  HidLibrary(const HidLibrary&) = delete;
  HidLibrary& operator=(const HidLibrary&) = delete;

  // The first call starts watching and returns false when it cannot (no
  // udev): a later call tries again. A later call moves the messages to the
  // new window and announces the attached devices there again, so the new
  // window starts from the same picture as the first one did.
  LongBool Connect(WindowHandle window) override;

  std::uint32_t GetVendorID(DeviceHandle device) override;
  std::uint32_t GetProductID(DeviceHandle device) override;
  DeviceHandle GetHandle(std::uint32_t vendorId, std::uint32_t productId) override;

  // The strings are also answered for a detached handle. An unknown handle
  // leaves the buffer as it was and answers false.
  LongBool GetProductName(DeviceHandle device, char* buffer, std::uint32_t size) override;
  LongBool GetSerialNumber(DeviceHandle device, char* buffer, std::uint32_t size) override;
  LongBool GetVendorName(DeviceHandle device, char* buffer, std::uint32_t size) override;

  // Enabling starts the device's reader, which opens the device on its own
  // thread, so this never waits for the device; it answers whether the reader
  // started (already on -> true; detached or unknown -> false). A device that
  // cannot be opened switches reading off again, and a later call tries again.
  // Disabling stops the reader and waits for it; reports already queued stay
  // readable.
  LongBool SetReadNotify(DeviceHandle device, LongBool enable) override;

  // Pops the oldest queued report of `device`; false, buffer untouched, when
  // there is none.
  LongBool Read(DeviceHandle device, std::uint8_t* buffer, std::uint32_t size) override;

  // The devices' reports carry a 16-bit counter (high byte first) at this
  // byte offset, report id included: gaps in it are counted as lost reports.
  // Set before Connect.
  void WatchCounter(std::size_t offset) { m_counterOffset = offset; }
  // Reports queued per device at most (see ReportQueue). Set before Connect.
  void LimitQueue(std::size_t reports) { m_queueLimit = reports; }
  std::uint64_t LostReports(hidlib::LossCause cause) const { return m_loss.Total(cause); }

  // Shows `tap` the attach, reports and detach of devices with these ids,
  // from the library's threads. Set it before Connect; it must outlive the
  // library.
  void SetReportTap(ReportTap* tap, std::uint16_t vendorId, std::uint16_t productId);

  // How long one wait for a report may last; bounds how long stopping a
  // reader takes.
  static constexpr int kReadTimeoutMs = 50;
  // Reports a reader hands over at most in one go: the kernel keeps 64 per
  // open hidraw node, so one batch takes all it can hold.
  static constexpr std::size_t kBatch = 64;
  // Records between a device's drainer and its poster: 8,192 of 80 bytes,
  // a second of reports at 8,000/s for the poster to be kept from running.
  static constexpr std::size_t kRingSlots = 8192;
  // Pause between two failed reads in a row of a device that is still there.
  static constexpr int kRetryPauseMs = 10;

 private:
  struct Reader;
  struct Device {
    hidlib::DeviceInfo info;
    // windows-1252, ready for the caller's buffers
    std::string product;
    std::string serial;
    std::string vendor;
    bool attached = true;
    bool permissionReported = false;
    hidlib::ReportQueue reports;
    // Set while read notification is on.
    std::shared_ptr<Reader> reader;
  };
  struct Message {
    WindowHandle window;
    std::uint32_t event;
    DeviceHandle device;
  };
  using Outbox = std::vector<Message>;

  // hidlib::DeviceEvents, from the source's thread
  void OnAdded(const hidlib::DeviceInfo& info) override;
  void OnRemoved(const std::string& key) override;

  void ReaderMain(DeviceHandle handle, std::shared_ptr<Reader> reader);
  // The drainer's loop: reads the device into the reader's ring until told
  // to stop or the device is gone.
  void Drain(Reader& reader, hidlib::DeviceReader& device, const hidlib::DeviceInfo& info);
  // The poster's loop: queues and announces what the drainer read, tells
  // lost reports, and detaches the device when the drainer found it gone.
  void PostUntilDrained(DeviceHandle handle, Reader& reader);
  // Queues a reader's batch and announces it, when the reader is still the
  // device's; reports that do not fit count as lost.
  void QueueBatch(DeviceHandle handle, Reader& reader, std::span<const ReportRecord> batch);
  void OnReadError(DeviceHandle handle, const Reader& reader);

  // All with m_mutex held.
  Device* Find(DeviceHandle handle);
  DeviceHandle Add(const hidlib::DeviceInfo& info);
  void Detach(DeviceHandle handle, Device& device, Outbox& outbox);
  void Queue(Outbox& outbox, std::uint32_t event, DeviceHandle device) const;

  // Adds the outbox to the messages waiting to be posted and, unless another
  // thread is posting already (it then posts these after its own), posts
  // them with m_mutex let go: in the order the tables changed, and a posting
  // function may call back into the library.
  void Post(std::unique_lock<std::mutex>& lock, Outbox& outbox);
  // Joins the retired readers whose threads are done, so that threads do not
  // pile up over many plug cycles; never waits for a read still running. The
  // destructor joins the rest.
  void JoinFinished();
  LongBool CopyString(DeviceHandle device, std::string Device::*field, char* buffer,
                      std::uint32_t size);

  PostMessageFn m_post;
  std::unique_ptr<hidlib::DeviceSource> m_source;
  DiagnosticFn m_diagnostic;
  std::optional<std::size_t> m_counterOffset;
  std::size_t m_queueLimit = hidlib::ReportQueue::kDefaultLimit;
  hidlib::LossLog m_loss;

  std::mutex m_mutex;  // everything below
  Outbox m_unposted;
  Outbox m_sending;  // the posting thread's, reused
  bool m_posting = false;
  WindowHandle m_window = 0;
  bool m_connected = false;
  bool m_stopping = false;
  std::uint64_t m_nextHandle = 1;
  std::map<DeviceHandle, Device> m_devices;        // every device of the run, oldest first
  std::map<std::string, DeviceHandle> m_attached;  // key -> handle
  std::vector<std::shared_ptr<Reader>> m_retired;

  struct Tap {
    ReportTap* tap = nullptr;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    ReportTap* For(const hidlib::DeviceInfo& info) const {
      return info.vendorId == vendorId && info.productId == productId ? tap : nullptr;
    }
  } m_tap;  // under m_mutex
};

}  // namespace capmon
