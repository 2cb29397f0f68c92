#include "platform/PostedMessageRing.h"

#include <utility>

namespace capmon {

namespace {

// Enough for a few frames of reports at the simulated board's top rates
// without growing.
constexpr std::size_t kFirstCapacity = 256;

}  // namespace

void PostedMessageRing::Push(const TMessage& message) {
  if (m_count == m_slots.size()) Grow();
  m_slots[(m_head + m_count) & (m_slots.size() - 1)] = message;
  ++m_count;
}

TMessage PostedMessageRing::Pop() {
  const TMessage message = m_slots[m_head];
  m_head = (m_head + 1) & (m_slots.size() - 1);
  --m_count;
  return message;
}

void PostedMessageRing::Grow() {
  std::vector<TMessage> slots(m_slots.empty() ? kFirstCapacity : 2 * m_slots.size());
  for (std::size_t i = 0; i < m_count; ++i) slots[i] = m_slots[(m_head + i) & (m_slots.size() - 1)];
  m_slots = std::move(slots);
  m_head = 0;
}

}  // namespace capmon
