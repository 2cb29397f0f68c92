#pragma once

// A device source whose devices the test scripts: which are present at
// Connect, which come and go (called from the test's thread as the watcher
// thread would), what each one sends and when its reads fail.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "hidlib/DeviceSource.h"

namespace capmon::test {

// One scripted device, shared by the test and the library's reader.
class FakeDevice {
 public:
  struct Fail {};       // the device is gone
  struct Interrupt {};  // a read cut short, by a signal for instance
  using Item = std::variant<std::vector<std::uint8_t>, Fail, Interrupt>;

  void Send(std::vector<std::uint8_t> report) { Push(std::move(report)); }
  void FailReads() { Push(Fail{}); }
  void InterruptRead() { Push(Interrupt{}); }

  // While held, Open waits (on the reader's thread) until released.
  void HoldOpen(bool hold) {
    {
      std::lock_guard lock(m_mutex);
      m_holdOpen = hold;
    }
    m_changed.notify_all();
  }
  void WaitWhileOpenHeld() {
    std::unique_lock lock(m_mutex);
    ++m_openAttempts;
    ++m_heldOpens;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_holdOpen; });
    --m_heldOpens;
  }
  bool WaitUntilOpening() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_heldOpens > 0; });
  }
  // Opens tried so far, also those that failed.
  int OpenAttempts() const {
    std::lock_guard lock(m_mutex);
    return m_openAttempts;
  }
  bool WaitUntilOpenAttempts(int n) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_openAttempts >= n; });
  }
  bool WaitUntilOpen() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_openNow > 0; });
  }
  // Reads made so far, also those that found nothing.
  int ReadCalls() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
  }

  // While held, a read does not time out: it waits for the next item, so the
  // test decides what a read that is already running returns.
  void HoldReads(bool hold) {
    {
      std::lock_guard lock(m_mutex);
      m_hold = hold;
    }
    m_changed.notify_all();
  }

  // Waits until a reader is inside a held Read().
  bool WaitUntilReading() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_heldReads > 0; });
  }

  // Waits until no reader has the device open: a reader closes it only after
  // it has dealt with the last thing it read.
  bool WaitUntilClosed() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_openNow == 0; });
  }

  int OpenCount() const {
    std::lock_guard lock(m_mutex);
    return m_opens;
  }
  int OpenNow() const {
    std::lock_guard lock(m_mutex);
    return m_openNow;
  }
  // Threads that opened and closed the device, in that order per open.
  std::vector<std::thread::id> OpenThreads() const {
    std::lock_guard lock(m_mutex);
    return m_openThreads;
  }
  std::vector<std::thread::id> CloseThreads() const {
    std::lock_guard lock(m_mutex);
    return m_closeThreads;
  }

  hidlib::ReadResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    ++m_reads;
    const auto ready = [&] { return !m_items.empty(); };
    bool got = false;
    if (m_hold) {
      ++m_heldReads;
      m_changed.notify_all();
      // A held read still gives up eventually, so a broken test cannot hang.
      got = m_changed.wait_for(lock, std::chrono::seconds(10), ready);
      --m_heldReads;
    } else {
      got = m_changed.wait_for(lock, timeout, ready);
    }
    if (!got) return {hidlib::ReadStatus::Timeout, 0};
    Item item = std::move(m_items.front());
    m_items.pop_front();
    if (std::holds_alternative<Fail>(item)) return {hidlib::ReadStatus::Gone, 0};
    if (std::holds_alternative<Interrupt>(item)) return {hidlib::ReadStatus::Transient, 0};
    const auto& report = std::get<std::vector<std::uint8_t>>(item);
    // As hidraw does: what does not fit is dropped.
    const std::size_t n = std::min(report.size(), buffer.size());
    std::copy_n(report.begin(), n, buffer.begin());
    return {hidlib::ReadStatus::Report, n};
  }

  void Opened() {
    {
      std::lock_guard lock(m_mutex);
      ++m_opens;
      ++m_openNow;
      m_openThreads.push_back(std::this_thread::get_id());
    }
    m_changed.notify_all();
  }
  void Closed() {
    {
      std::lock_guard lock(m_mutex);
      --m_openNow;
      m_closeThreads.push_back(std::this_thread::get_id());
    }
    m_changed.notify_all();
  }

 private:
  void Push(Item item) {
    {
      std::lock_guard lock(m_mutex);
      m_items.push_back(std::move(item));
    }
    m_changed.notify_all();
  }

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Item> m_items;
  bool m_hold = false;
  int m_heldReads = 0;
  bool m_holdOpen = false;
  int m_heldOpens = 0;
  int m_openAttempts = 0;
  int m_reads = 0;
  int m_opens = 0;
  int m_openNow = 0;
  std::vector<std::thread::id> m_openThreads;
  std::vector<std::thread::id> m_closeThreads;
};

class FakeReader final : public hidlib::DeviceReader {
 public:
  explicit FakeReader(std::shared_ptr<FakeDevice> device) : m_device(std::move(device)) {
    m_device->Opened();
  }
  ~FakeReader() override { m_device->Closed(); }
  FakeReader(const FakeReader&) = delete;
  FakeReader& operator=(const FakeReader&) = delete;

  hidlib::ReadResult Read(std::span<std::uint8_t> buffer,
                          std::chrono::milliseconds timeout) override {
    return m_device->Read(buffer, timeout);
  }

 private:
  std::shared_ptr<FakeDevice> m_device;
};

class FakeDeviceSource final : public hidlib::DeviceSource {
 public:
  // Script, set before Connect.
  std::vector<hidlib::DeviceInfo> present;
  bool startFails = false;

  // The device behind `path`, created on first use.
  std::shared_ptr<FakeDevice> Device(const std::string& path) {
    std::lock_guard lock(m_mutex);
    auto& d = m_devices[path];
    if (!d) d = std::make_shared<FakeDevice>();
    return d;
  }

  void SetOpenError(const std::string& path, hidlib::OpenError error) {
    std::lock_guard lock(m_mutex);
    m_openErrors[path] = error;
  }

  int StartCount() const {
    std::lock_guard lock(m_mutex);
    return m_starts;
  }

  // As the watcher thread would report them.
  void Add(const hidlib::DeviceInfo& info) { Events().OnAdded(info); }
  void Remove(const std::string& key) { Events().OnRemoved(key); }

  std::optional<std::vector<hidlib::DeviceInfo>> Start(hidlib::DeviceEvents& events) override {
    std::lock_guard lock(m_mutex);
    ++m_starts;
    if (startFails) return std::nullopt;
    m_events = &events;
    return present;
  }

  void Stop() override {
    std::lock_guard lock(m_mutex);
    m_events = nullptr;
  }

  std::unique_ptr<hidlib::DeviceReader> Open(const hidlib::DeviceInfo& device,
                                             hidlib::OpenError& error) override {
    {
      std::lock_guard lock(m_mutex);
      const auto it = m_openErrors.find(device.path);
      error = it == m_openErrors.end() ? hidlib::OpenError::None : it->second;
    }
    auto fake = Device(device.path);
    fake->WaitWhileOpenHeld();
    if (error != hidlib::OpenError::None) return nullptr;
    return std::make_unique<FakeReader>(std::move(fake));
  }

 private:
  hidlib::DeviceEvents& Events() {
    std::lock_guard lock(m_mutex);
    if (m_events == nullptr) throw std::logic_error("device events before Connect or after Stop");
    return *m_events;
  }

  mutable std::mutex m_mutex;
  hidlib::DeviceEvents* m_events = nullptr;
  int m_starts = 0;
  std::map<std::string, std::shared_ptr<FakeDevice>> m_devices;
  std::map<std::string, hidlib::OpenError> m_openErrors;
};

}  // namespace capmon::test
