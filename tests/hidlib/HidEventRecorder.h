#pragma once

// Records what the HID library posts, from whichever thread, and lets a test wait
// for a message instead of sleeping.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

#include "hid/cUSBInterfaceTypes.h"
#include "platform/PostMessageFn.h"

namespace capmon::test {

struct Posted {
  WindowHandle window = 0;
  std::uint32_t msg = 0;
  std::uint32_t event = 0;
  DeviceHandle device = 0;
  bool operator==(const Posted&) const = default;
  friend void PrintTo(const Posted& p, std::ostream* os) {
    static constexpr const char* kNames[] = {"?", "ATTACHED", "DETACHED", "CHANGED", "DATA_READY"};
    *os << "{window " << p.window << ", msg " << p.msg << ", "
        << (p.event < 5 ? kNames[p.event] : "?") << ", device " << p.device << "}";
  }
};

class HidEventRecorder {
 public:
  // Long enough for a loaded machine; only reached when something is wrong.
  static constexpr std::chrono::seconds kPatience{10};

  PostMessageFn Fn() {
    return
        [this](WindowHandle window, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) {
          const Posted posted{window, msg, wParam, lParam};
          std::function<void(const Posted&)> hook;
          {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(posted);
            if (wParam < m_counts.size()) ++m_counts[wParam];
            hook = m_hook;
          }
          m_changed.notify_all();
          if (hook) hook(posted);
          return true;
        };
  }

  // Called after each post, on the posting thread.
  void SetHook(std::function<void(const Posted&)> hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
  }

  std::vector<Posted> All() const {
    std::lock_guard lock(m_mutex);
    return m_posted;
  }

  std::size_t Count(std::uint32_t event, DeviceHandle device) const {
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (const auto& p : m_posted) n += (p.event == event && p.device == device) ? 1u : 0u;
    return n;
  }

  // Waits until `event` for `device` has been posted `times` times in all.
  bool WaitFor(std::uint32_t event, DeviceHandle device, std::size_t times = 1) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] {
      std::size_t n = 0;
      for (const auto& p : m_posted) n += (p.event == event && p.device == device) ? 1u : 0u;
      return n >= times;
    });
  }

  // How many messages with this event code were posted, whatever the device.
  std::size_t CountOf(std::uint32_t event) const {
    std::lock_guard lock(m_mutex);
    return event < m_counts.size() ? m_counts[event] : 0;
  }

  // Waits until `count` messages with this event code were posted.
  bool WaitForEventCount(std::uint32_t event, std::size_t count,
                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout,
                              [&] { return event < m_counts.size() && m_counts[event] >= count; });
  }

  // The message at `index` in posting order, once it exists.
  std::optional<Posted> WaitForIndex(std::size_t index, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [&] { return m_posted.size() > index; })) {
      return std::nullopt;
    }
    return m_posted[index];
  }

  // Waits until at least `n` messages have been posted in all.
  bool WaitForCount(std::size_t n) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_posted.size() >= n; });
  }

  void Clear() {
    std::lock_guard lock(m_mutex);
    m_posted.clear();
    m_counts.fill(0);
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<Posted> m_posted;
  std::array<std::size_t, 8> m_counts{};  // by event code
  std::function<void(const Posted&)> m_hook;
};

}  // namespace capmon::test
