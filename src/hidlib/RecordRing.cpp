#include "hidlib/RecordRing.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace capmon::hidlib {

RecordRing::RecordRing(std::size_t capacity)
    : m_slots(capacity), m_mask(capacity - 1), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (m_wake < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

RecordRing::~RecordRing() { ::close(m_wake); }

void RecordRing::Wake() {
  const std::uint64_t one = 1;
  // Fails only when the counter would overflow: it is readable then anyway.
  [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void RecordRing::Wait(std::chrono::milliseconds timeout) {
  pollfd fd{m_wake, POLLIN, 0};
  // A signal or a timeout only makes the consumer look early.
  if (::poll(&fd, 1, static_cast<int>(timeout.count())) > 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
  }
}

}  // namespace capmon::hidlib
