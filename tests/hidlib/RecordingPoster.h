#pragma once

// Stands in for the window system's message queue: keeps every posted message
// in order, from any thread, and lets a test wait for the next one.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/PostMessageFn.h"

namespace capmon::test {

struct PostedMessage {
  WindowHandle window = 0;
  std::uint32_t msg = 0;
  std::uint32_t wParam = 0;
  std::uint32_t lParam = 0;
  bool operator==(const PostedMessage&) const = default;
};

class RecordingPoster {
 public:
  PostMessageFn Fn() {
    return
        [this](WindowHandle window, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) {
          {
            std::lock_guard lock(m_mutex);
            m_messages.push_back({window, msg, wParam, lParam});
            if (wParam < m_counts.size()) ++m_counts[wParam];
          }
          m_posted.notify_all();
          return true;
        };
  }

  std::vector<PostedMessage> Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
  }

  std::size_t CountOf(std::uint32_t wParam) const {
    std::lock_guard lock(m_mutex);
    return wParam < m_counts.size() ? m_counts[wParam] : 0;
  }

  // The message at `index` in posting order, once it exists.
  std::optional<PostedMessage> WaitFor(std::size_t index, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (!m_posted.wait_for(lock, timeout, [&] { return m_messages.size() > index; }))
      return std::nullopt;
    return m_messages[index];
  }

  // Until at least `count` messages with this event code were posted.
  bool WaitForCount(std::uint32_t wParam, std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_posted.wait_for(lock, timeout,
                             [&] { return wParam < m_counts.size() && m_counts[wParam] >= count; });
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_posted;
  std::vector<PostedMessage> m_messages;
  std::array<std::size_t, 8> m_counts{};  // by event code
};

}  // namespace capmon::test
