#pragma once

// Hands report records from a device's drainer thread to its poster thread
// without a lock: one producer, one consumer, a fixed number of slots taken
// at the start. The drainer therefore never waits for anything but its
// device, whatever the other threads hold or how long they are kept from
// running: a thread preempted while it holds a lock the drainer needs would
// otherwise keep the kernel's queue from being read for a whole time slice.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

#include "hid/ReportRecord.h"

namespace capmon::hidlib {

class RecordRing {
 public:
  // `capacity` must be a power of two.
  // Throws std::system_error when no eventfd can be had.
  explicit RecordRing(std::size_t capacity);
  ~RecordRing();
  RecordRing(const RecordRing&) = delete;
  RecordRing& operator=(const RecordRing&) = delete;

  // Producer: the slot to fill next, or nullptr while every slot is taken.
  ReportRecord* Slot() {
    const std::size_t head = m_head.load(std::memory_order_relaxed);
    if (head - m_tail.load(std::memory_order_acquire) == m_slots.size()) return nullptr;
    return &m_slots[head & m_mask];
  }
  // Producer: the slot from Slot() is filled; the consumer may take it.
  void Publish() {
    m_head.store(m_head.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  // Producer: wakes the consumer, once per batch rather than per record.
  // Never blocks.
  void Wake();

  // Consumer: waits until woken or `timeout` passed.
  void Wait(std::chrono::milliseconds timeout);
  // Consumer: the published records in one piece (the ring's end cuts it).
  std::span<const ReportRecord> Readable() const {
    const std::size_t tail = m_tail.load(std::memory_order_relaxed);
    const std::size_t head = m_head.load(std::memory_order_acquire);
    const std::size_t start = tail & m_mask;
    const std::size_t n = std::min(head - tail, m_slots.size() - start);
    return {m_slots.data() + start, n};
  }
  // Consumer: the first `n` records of Readable() are done with.
  void Consume(std::size_t n) {
    m_tail.store(m_tail.load(std::memory_order_relaxed) + n, std::memory_order_release);
  }

 private:
  std::vector<ReportRecord> m_slots;
  std::size_t m_mask;
  std::atomic<std::size_t> m_head{0};  // written by the producer only
  std::atomic<std::size_t> m_tail{0};  // written by the consumer only
  // An eventfd: a write that never blocks, and a wait that is one poll(2)
  // with a timeout.
  int m_wake = -1;
};

}  // namespace capmon::hidlib
