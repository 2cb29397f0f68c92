#pragma once

// Reports waiting for the window: a ring of fixed-size records that grows by
// doubling when a backlog is deeper than any before, up to a limit. Once it
// has grown to the deepest backlog of a run, queueing and taking reports
// allocates nothing. Not thread-safe: the library's lock guards it.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "hid/ReportRecord.h"

namespace capmon::hidlib {

class ReportQueue {
 public:
  // 65,536 records of 80 bytes, about 5 MB: 8 s of reports at 8,000/s with
  // the window not taking any.
  static constexpr std::size_t kDefaultLimit = 65536;

  explicit ReportQueue(std::size_t limit = kDefaultLimit) : m_limit(limit) {}

  bool Empty() const { return m_count == 0; }
  std::size_t Size() const { return m_count; }
  bool Full() const { return m_count == m_limit; }

  // False, and nothing queued, when the queue holds `limit` records already.
  bool Push(const ReportRecord& record) {
    if (m_count == m_ring.size()) {
      if (m_count >= m_limit) return false;
      Grow();
    }
    m_ring[(m_head + m_count) % m_ring.size()] = record;
    ++m_count;
    return true;
  }

  // The oldest record; only when not empty.
  const ReportRecord& Front() const { return m_ring[m_head]; }
  void Pop() {
    m_head = (m_head + 1) % m_ring.size();
    --m_count;
  }

 private:
  void Grow() {
    std::vector<ReportRecord> bigger(
        std::min(m_limit, std::max<std::size_t>(64, m_ring.size() * 2)));
    for (std::size_t i = 0; i < m_count; ++i) bigger[i] = m_ring[(m_head + i) % m_ring.size()];
    m_ring = std::move(bigger);
    m_head = 0;
  }

  std::size_t m_limit;
  std::vector<ReportRecord> m_ring;
  std::size_t m_head = 0;
  std::size_t m_count = 0;
};

}  // namespace capmon::hidlib
