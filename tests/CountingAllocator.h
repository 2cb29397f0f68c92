#pragma once

// Counts the program's operator new calls, for tests that show a path
// allocates nothing. It replaces the global operator new and delete, so a
// test program includes it in exactly one file.

#include <atomic>
#include <cstdlib>
#include <new>

namespace capmon::test {

// Which threads' allocations count: a thread says so for itself; the others
// follow `countOtherThreads`.
enum class Counting { Default, Counted, Exempt };

inline std::atomic<long> g_allocations{0};
inline std::atomic<bool> g_countOtherThreads{false};
inline thread_local Counting t_counting = Counting::Default;

inline void* CountedAllocate(std::size_t size) {
  const bool counted = t_counting == Counting::Counted ||
                       (t_counting == Counting::Default && g_countOtherThreads.load());
  if (counted) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace capmon::test

void* operator new(std::size_t size) { return capmon::test::CountedAllocate(size); }
void* operator new[](std::size_t size) { return capmon::test::CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
