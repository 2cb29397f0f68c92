// How posted messages wait for the UI thread: a batch costs one Qt event, a
// destroyed window gets none of its pending messages, and a hook that runs a
// nested loop still sees the later messages there, in order, each once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

#include "PlatformFixture.h"
#include "platform/ApplicationWindow.h"

namespace capmon::test {
namespace {

using testing::ElementsAre;

constexpr std::uint32_t kSequence = 0x0430;
// Nested loops: messages queued before the loop, and all of them.
constexpr std::uint32_t kBefore = 300;
constexpr std::uint32_t kTotal = 600;

// Counts the Qt events of the window's own types (the posted messages' one).
class EventCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() >= QEvent::User) ++count;
    return false;
  }
};

std::vector<std::uint32_t> Iota(std::uint32_t n) {
  std::vector<std::uint32_t> v(n);
  std::iota(v.begin(), v.end(), 0u);
  return v;
}

struct BatchCase {
  const char* name;
  std::uint32_t messages;
  bool fromAnotherThread;
  int maxEvents;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class Batch : public PlatformFixture, public testing::WithParamInterface<BatchCase> {};

// One Qt event, and so one wake-up of the UI thread, per batch of messages
// (and one more kept pending while the batch is dispatched, for a nested
// loop), not one per message.
TEST_P(Batch, CostsOneQtEventNotOnePerMessage) {
  const BatchCase& c = GetParam();
  std::vector<std::uint32_t> got;  // outlives the window, whose last messages it records
  ApplicationWindow window([] {});
  window.AddHook([&](TMessage& msg) {
    got.push_back(msg.LParam);
    return true;
  });
  EventCounter counter;
  window.installEventFilter(&counter);
  auto post = [&c, handle = window.Handle()] {
    for (std::uint32_t i = 0; i < c.messages; ++i)
      ASSERT_TRUE(PostMessage(handle, kSequence, 0, i));
  };
  if (c.fromAnotherThread) {
    std::thread(post).join();
  } else {
    post();
  }

  for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents(&window);

  EXPECT_EQ(got, Iota(c.messages));
  EXPECT_GE(counter.count, 1);
  EXPECT_LE(counter.count, c.maxEvents);
}

INSTANTIATE_TEST_SUITE_P(Cases, Batch,
                         testing::Values(BatchCase{"One", 1, false, 1},
                                         BatchCase{"Many", 5000, false, 2},
                                         BatchCase{"ManyFromAnotherThread", 5000, true, 2}),
                         CaseName());

enum class Ending { Destroy, Delete, DeleteWhileAThreadPosts };

struct DestroyedCase {
  const char* name;
  Ending ending;
};

void PrintTo(const DestroyedCase& c, std::ostream* os) { *os << c.name; }

class DestroyedWindow : public PlatformFixture,
                        public testing::WithParamInterface<DestroyedCase> {};

// Messages still waiting when the window goes are dropped: its hooks see
// its last two messages and nothing after them, and posting to it fails.
TEST_P(DestroyedWindow, GetsNoneOfItsPendingMessages) {
  auto window = std::make_unique<ApplicationWindow>([] {});
  const WindowHandle handle = window->Handle();
  std::vector<std::uint32_t> got;
  window->AddHook([&](TMessage& msg) {
    got.push_back(msg.Msg);
    return true;
  });
  for (std::uint32_t i = 0; i < 100; ++i) ASSERT_TRUE(PostMessage(handle, kSequence, 0, i));
  std::atomic<bool> refused{false};
  std::thread poster;
  if (GetParam().ending == Ending::DeleteWhileAThreadPosts) {
    poster = std::thread([&refused, handle] {
      std::uint32_t i = 0;
      while (PostMessage(handle, kSequence, 0, i++)) {
      }
      refused = true;
    });
  }

  if (GetParam().ending == Ending::Destroy) {
    window->Destroy();
  } else {
    window.reset();
  }
  if (poster.joinable()) poster.join();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();

  EXPECT_THAT(got, ElementsAre(WM_DESTROY, WM_NCDESTROY));
  EXPECT_FALSE(PostMessage(handle, kSequence, 0, 0));
  if (GetParam().ending == Ending::DeleteWhileAThreadPosts) {
    EXPECT_TRUE(refused.load());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyedWindow,
                         testing::Values(DestroyedCase{"Destroy", Ending::Destroy},
                                         DestroyedCase{"Delete", Ending::Delete},
                                         DestroyedCase{"DeleteWhileAThreadPosts",
                                                       Ending::DeleteWhileAThreadPosts}),
                         CaseName());

enum class Nest { EventLoop, ProcessEvents, MessageBox };

struct NestCase {
  const char* name;
  Nest how;
  std::vector<std::uint32_t> nestAt;  // the messages whose hook runs a loop
};

void PrintTo(const NestCase& c, std::ostream* os) { *os << c.name; }

class NestedLoop : public PlatformFixture, public testing::WithParamInterface<NestCase> {
 protected:
  // Runs a nested loop of the case's kind until `done`.
  void RunNested(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    auto late = [&clock] { return clock.elapsed() > 20000; };
    switch (GetParam().how) {
      case Nest::EventLoop: {
        QEventLoop loop;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
          if (done() || late()) loop.quit();
        });
        timer.start(1);
        loop.exec();
        break;
      }
      case Nest::ProcessEvents:
        while (!done() && !late()) QCoreApplication::processEvents();
        break;
      case Nest::MessageBox:
        app->MessageBox(QStringLiteral("The USB interface board is not correct"));
        break;
    }
    EXPECT_FALSE(late()) << "the nested loop never saw every message";
  }
};

// Messages queued before the nested loop began, and messages posted from
// another thread while it runs, are all dispatched inside it, in the order
// posted, none twice and none skipped.
TEST_P(NestedLoop, DispatchesTheLaterMessagesInOrderOnce) {
  const std::vector<std::uint32_t>& nestAt = GetParam().nestAt;
  std::vector<std::uint32_t> order;
  std::vector<int> depthAt;
  int depth = 0;
  std::thread poster;
  auto done = [&] { return order.size() >= kTotal; };
  app->HookMainWindow([&](TMessage& msg) {
    if (msg.Msg != kSequence) return false;
    order.push_back(msg.LParam);
    depthAt.push_back(depth);
    // The later half is posted only once the first half is all dispatched:
    // until then nothing new is posted that could wake the nested loop.
    if (msg.LParam == kBefore - 1) {
      poster = std::thread([handle = app->Handle()] {
        for (std::uint32_t i = kBefore; i < kTotal; ++i) PostMessage(handle, kSequence, 0, i);
      });
    }
    if (std::find(nestAt.begin(), nestAt.end(), msg.LParam) != nestAt.end()) {
      ++depth;
      RunNested(done);
      --depth;
      if (msg.LParam == 0) Post(WM_CLOSE);
    }
    return true;
  });
  for (std::uint32_t i = 0; i < kBefore; ++i) ASSERT_TRUE(Post(kSequence, 0, i));
  if (GetParam().how == Nest::MessageBox) AnswerEveryBox(done);

  EXPECT_EQ(RunLoop(), 0);
  if (poster.joinable()) poster.join();

  EXPECT_EQ(order, Iota(kTotal));
  for (std::size_t i = 1; i < depthAt.size(); ++i)
    ASSERT_GE(depthAt[i], 1) << "message " << order[i] << " waited for the nested loop to end";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NestedLoop,
    testing::Values(NestCase{"EventLoop", Nest::EventLoop, {0}},
                    NestCase{"EventLoopInAnEventLoop", Nest::EventLoop, {0, 100, 450}},
                    NestCase{"ProcessEvents", Nest::ProcessEvents, {0}},
                    NestCase{"ProcessEventsInProcessEvents", Nest::ProcessEvents, {0, 100, 450}},
                    NestCase{"MessageBox", Nest::MessageBox, {0}}),
    CaseName());

}  // namespace
}  // namespace capmon::test
