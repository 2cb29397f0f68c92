#pragma once

// The window's posted messages waiting for the UI thread, first in, first out.
// A ring over one buffer that only grows (doubling), so that once it has held
// the deepest backlog of the run, posting allocates nothing. Not locked: the
// window guards it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capmon {

struct PostedMessage {
  std::uint32_t Msg = 0;
  std::uint32_t WParam = 0;
  std::uint32_t LParam = 0;
};

class PostedMessageRing {
 public:
  void Push(const PostedMessage& message);
  // The oldest message, removed. The ring must not be empty.
  PostedMessage Pop();
  void Clear() { m_count = 0; }

  bool Empty() const { return m_count == 0; }
  std::size_t Size() const { return m_count; }
  std::size_t Capacity() const { return m_slots.size(); }

 private:
  void Grow();

  // Its size is 0 or a power of two, so that a slot is an index masked.
  std::vector<PostedMessage> m_slots;
  std::size_t m_head = 0;
  std::size_t m_count = 0;
};

}  // namespace capmon
