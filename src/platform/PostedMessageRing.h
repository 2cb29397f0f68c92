#pragma once

// The window's posted messages waiting for the UI thread, first in, first out.
// A ring over one buffer that only grows (doubling), so that once it has held
// the deepest backlog of the run, posting allocates nothing. Not locked: the
// window guards it. A posted message is a TMessage whose Result nobody reads.

#include <cstddef>
#include <vector>

#include "platform/TMessage.h"

namespace capmon {

class PostedMessageRing {
 public:
  void Push(const TMessage& message);
  // The oldest message, removed. The ring must not be empty.
  TMessage Pop();
  void Clear() { m_count = 0; }

  bool Empty() const { return m_count == 0; }
  std::size_t Size() const { return m_count; }
  std::size_t Capacity() const { return m_slots.size(); }

 private:
  void Grow();

  // Its size is 0 or a power of two, so that a slot is an index masked.
  std::vector<TMessage> m_slots;
  std::size_t m_head = 0;
  std::size_t m_count = 0;
};

}  // namespace capmon
