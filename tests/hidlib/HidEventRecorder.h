#pragma once

// Records what the HID library posts, from whichever thread, and lets a test wait
// for a message instead of sleeping.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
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

  // Waits until at least `n` messages have been posted in all.
  bool WaitForCount(std::size_t n) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_posted.size() >= n; });
  }

  void Clear() {
    std::lock_guard lock(m_mutex);
    m_posted.clear();
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<Posted> m_posted;
  std::function<void(const Posted&)> m_hook;
};

}  // namespace capmon::test
