// Posting from other threads, and posting where no window is.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <thread>

#include "PlatformFixture.h"
#include "platform/ApplicationWindow.h"

namespace capmon::test {
namespace {

using testing::IsEmpty;

// Posts and sends to windows from other threads, and to handles that have no window, then checks
// what the hooks receive. In the threaded posting tests a zero-delay timer starts the threads once
// the loop runs, and a hook on the main window records arrivals. That hook posts WM_CLOSE when the
// expected total is reached, which ends RunLoop; the threads are joined before the results are
// checked. The other tests start no loop: they look at the return value and at whether a hook saw
// a stray message.
constexpr std::uint32_t kFromThread = 0x0420;

// Library threads post while the loop runs: nothing is lost and every
// thread's messages arrive in the order that thread posted them.
TEST_F(PlatformFixture, PostsFromManyThreadsKeepEachThreadsOrder) {
  constexpr std::uint32_t kThreads = 4;
  constexpr std::uint32_t kEach = 5000;
  std::vector<std::uint32_t> next(kThreads, 0);
  std::uint32_t total = 0;
  bool inOrder = true;
  app->HookMainWindow([&](TMessage& msg) {
    if (msg.Msg != kFromThread) return false;
    // The range check comes before the lookup, so a damaged WParam marks the order as wrong
    // instead of indexing past next.
    inOrder = inOrder && msg.WParam < kThreads && msg.LParam == next[msg.WParam];
    if (msg.WParam < kThreads) ++next[msg.WParam];
    // The close is posted on message 20000 (4 * 5000), so a lost message would leave this hook
    // waiting and the loop without its WM_CLOSE.
    if (++total == kThreads * kEach) Post(WM_CLOSE);
    return true;
  });
  std::vector<std::thread> threads;
  std::atomic<std::uint32_t> refused{0};
  QTimer::singleShot(0, [&] {
    for (std::uint32_t t = 0; t < kThreads; ++t) {
      // Half post through the library's posting function.
      const PostMessageFn post = t % 2 == 0 ? app->Poster() : PostMessageFn(PostMessage);
      // The posting function, thread number and handle are copied because the lambda outlives the
      // loop iteration; only the atomic counter is shared.
      threads.emplace_back([&refused, post, t, window = app->Handle()] {
        for (std::uint32_t i = 0; i < kEach; ++i) {
          if (!post(window, kFromThread, t, i)) ++refused;
        }
      });
    }
  });

  EXPECT_EQ(RunLoop(), 0);
  // Joining comes before refused is read: a thread may still be returning from its last post when
  // the loop ends.
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(refused.load(), 0u);
  EXPECT_EQ(total, kThreads * kEach);
  EXPECT_TRUE(inOrder);
}

struct OrderCase {
  const char* name;
  std::uint32_t threads;
  std::uint32_t each;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class PostOrder : public PlatformFixture, public testing::WithParamInterface<OrderCase> {};

// Across threads, messages are dispatched in the order they were posted:
// each thread takes the next number and posts it under one lock, so the
// numbers must come out as 0, 1, 2, ... while the loop runs.
TEST_P(PostOrder, IsThePostingOrderAcrossThreads) {
  const OrderCase& c = GetParam();
  const std::uint32_t total = c.threads * c.each;
  std::vector<std::uint32_t> got;
  app->HookMainWindow([&](TMessage& msg) {
    if (msg.Msg != kFromThread) return false;
    got.push_back(msg.LParam);
    if (got.size() == total) Post(WM_CLOSE);
    return true;
  });
  std::mutex order;
  std::uint32_t next = 0;
  std::vector<std::thread> threads;
  QTimer::singleShot(0, [&] {
    for (std::uint32_t t = 0; t < c.threads; ++t) {
      threads.emplace_back([&, t, window = app->Handle()] {
        for (std::uint32_t i = 0; i < c.each; ++i) {
          // The lock spans both taking the number and posting it. Without it, a thread could take
          // 5, be overtaken by one posting 6, and the test would fail although dispatch kept the
          // posting order.
          std::lock_guard lock(order);
          PostMessage(window, kFromThread, t, next++);
        }
      });
    }
  });

  EXPECT_EQ(RunLoop(), 0);
  for (std::thread& t : threads) t.join();

  std::vector<std::uint32_t> expected(total);
  std::iota(expected.begin(), expected.end(), 0u);
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PostOrder,
                         testing::Values(OrderCase{"OneThread", 1, 20000},
                                         OrderCase{"TwoThreads", 2, 10000},
                                         OrderCase{"EightThreads", 8, 2500}),
                         CaseName());

TEST_F(PlatformFixture, SendingFromAnotherThreadDoesNothing) {
  AddRecorder("a", true);
  std::uint32_t answer = 1;
  // The join makes the write to answer visible here before it is read. It starts at 1, so the 0
  // checked below must come from SendMessage.
  std::thread([&] { answer = SendMessage(app->Handle(), WM_CLOSE, 0, 0); }).join();
  EXPECT_EQ(answer, 0u);
  EXPECT_THAT(seen, IsEmpty());
}

enum class Target { Zero, NeverGiven, DestroyedWindow, DestroyedApplication };

struct NoWindowCase {
  const char* name;
  Target target;
};

void PrintTo(const NoWindowCase& c, std::ostream* os) { *os << c.name; }

class NoWindow : public PlatformFixture, public testing::WithParamInterface<NoWindowCase> {};

// Posting where no window is drops the message, answers false, and can never
// reach a window created later.
TEST_P(NoWindow, PostingIsAHarmlessNoOp) {
  AddRecorder("application window");
  WindowHandle target = 0;
  switch (GetParam().target) {
    case Target::Zero:
      break;
    case Target::NeverGiven:
      target = 0xFFFFFFF0u;
      break;
    case Target::DestroyedWindow:
      // The temporary window is destroyed at the end of this statement, so target keeps the handle
      // of a window that is already gone.
      target = ApplicationWindow([] {}).Handle();
      break;
    case Target::DestroyedApplication:
      // The handle has to be read before the reset. Teardown sends its last messages through the
      // hooks, so seen is cleared to leave only what the post below might add.
      target = app->Handle();
      app.reset();
      seen.clear();
      break;
  }
  // Declared before the window whose hook writes to it, so it is still alive when that window is
  // torn down and its last messages reach the hook.
  std::vector<std::string> laterSeen;
  ApplicationWindow later([] {});
  later.AddHook([&](TMessage&) {
    laterSeen.push_back("later");
    return true;
  });
  EXPECT_NE(later.Handle(), 0u);
  EXPECT_NE(later.Handle(), target) << "handles are never reused";

  EXPECT_FALSE(PostMessage(target, WM_DEVICE_EVENT, HID_DATA_READY, 1));
  // In the DestroyedApplication case app is null by now, so the library's posting function is
  // tried only in the other cases.
  if (app) {
    EXPECT_FALSE(app->Poster()(target, WM_DEVICE_EVENT, HID_DATA_READY, 1));
  }
  // Gives a wrongly queued message the chance to be dispatched; without this the empty lists below
  // would prove nothing.
  QCoreApplication::processEvents();

  EXPECT_THAT(laterSeen, IsEmpty());
  EXPECT_THAT(seen, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoWindow,
                         testing::Values(NoWindowCase{"Zero", Target::Zero},
                                         NoWindowCase{"NeverGiven", Target::NeverGiven},
                                         NoWindowCase{"DestroyedWindow", Target::DestroyedWindow},
                                         NoWindowCase{"DestroyedApplication",
                                                      Target::DestroyedApplication}),
                         CaseName());

}  // namespace
}  // namespace capmon::test
