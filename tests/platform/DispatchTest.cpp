// How the application window processes one message: the hook list, the
// preset Result and the default answer, and exceptions from hooks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "PlatformFixture.h"

namespace capmon::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

constexpr std::uint32_t kOther = 0x0400;  // some message no one handles

struct DispatchCase {
  const char* name;
  std::uint32_t msg;
  std::uint32_t wParam;
  std::vector<bool> answers;  // one hook per answer, installed in this order
  std::size_t expectCalled;
  std::uint32_t expectResult;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public PlatformFixture, public testing::WithParamInterface<DispatchCase> {};

// Every hook writes 100 + its index into Result before it answers: a claim
// keeps that value, a decline is overwritten by the default answer.
TEST_P(Dispatch, OffersInOrderStopsOnTrueAndDefaultsToZero) {
  const DispatchCase& c = GetParam();
  for (std::size_t i = 0; i < c.answers.size(); ++i) {
    app->HookMainWindow([this, i, answer = c.answers[i]](TMessage& msg) {
      offered.push_back(msg);
      msg.Result = 100 + static_cast<std::uint32_t>(i);
      return answer;
    });
  }

  const std::uint32_t result = SendMessage(app->Handle(), c.msg, c.wParam, 0xCAFE0001);

  EXPECT_EQ(result, c.expectResult);
  ASSERT_EQ(offered.size(), c.expectCalled);
  EXPECT_EQ(offered[0].Result, 0u) << "Result is preset to 0";
  for (std::size_t i = 0; i < offered.size(); ++i) {
    EXPECT_EQ(offered[i].Msg, c.msg);
    EXPECT_EQ(offered[i].WParam, c.wParam);
    EXPECT_EQ(offered[i].LParam, 0xCAFE0001u);
  }
  EXPECT_FALSE(form->isVisible()) << "nothing here shows the form";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatch,
    testing::Values(
        DispatchCase{"DeviceCode0AllDecline", WM_DEVICE_EVENT, 0, {false, false, false}, 3, 0},
        DispatchCase{"DeviceCode5AllDecline", WM_DEVICE_EVENT, 5, {false, false, false}, 3, 0},
        DispatchCase{"FirstClaims", WM_DEVICE_EVENT, HID_DATA_READY, {true, false, false}, 1, 100},
        DispatchCase{"SecondClaims", WM_DEVICE_EVENT, HID_ATTACHED, {false, true, true}, 2, 101},
        DispatchCase{"OtherMessagePassesUnchanged", kOther, 0xAABBCCDD, {false, false}, 2, 0}),
    CaseName());

TEST_F(PlatformFixture, SendingToAnUnknownHandleAnswersZero) {
  AddRecorder("a", true);
  EXPECT_EQ(SendMessage(0, WM_DEVICE_EVENT, HID_ATTACHED, 1), 0u);
  EXPECT_THAT(seen, IsEmpty());
}

TEST_F(PlatformFixture, HookAddedDuringAMessageSeesOnlyLaterOnes) {
  // Many hooks added from inside a hook: the running one must not move.
  app->HookMainWindow([this](TMessage&) {
    for (int i = 0; i < 64; ++i) AddRecorder("late");
    log.push_back("adder");
    return false;
  });
  SendMessage(app->Handle(), kOther, 1, 0);
  EXPECT_THAT(seen, IsEmpty());
  EXPECT_THAT(log, ElementsAre("adder"));

  SendMessage(app->Handle(), kOther, 2, 0);
  EXPECT_EQ(seen.size(), 64u);
}

enum class Thrown { Runtime, Abort, NotAnException };

void Throw(Thrown what) {
  switch (what) {
    case Thrown::Runtime:
      throw std::runtime_error("sensor <b>lost</b>");
    case Thrown::Abort:
      throw EAbort();
    case Thrown::NotAnException:
      throw 42;
  }
}

// An object whose event handler throws, as a widget's might.
class Thrower : public QObject {
 public:
  explicit Thrower(Thrown what) : m_what(what) {}
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) Throw(m_what);
    return QObject::event(event);
  }

 private:
  Thrown m_what;
};

enum class Where { Hook, EventHandler };

struct ExceptionCase {
  const char* name;
  Where where;
  Thrown what;
  std::vector<QString> expectTexts;  // the error boxes, in order
};

void PrintTo(const ExceptionCase& c, std::ostream* os) { *os << c.name; }

class Exceptions : public PlatformFixture, public testing::WithParamInterface<ExceptionCase> {};

constexpr std::uint32_t kThrow = 0x0401;
constexpr std::uint32_t kNext = 0x0402;

// The loop reports the exception in the error box and goes on with the next
// message; the throwing hook ends the processing (no later hook, Result 0).
TEST_P(Exceptions, AreReportedAndTheLoopGoesOn) {
  const ExceptionCase& c = GetParam();
  app->HookMainWindow([what = c.what](TMessage& msg) {
    if (msg.Msg == kThrow) {
      msg.Result = 7;
      Throw(what);
    }
    return false;
  });
  AddRecorder("after");
  AnswerEveryBox();
  Thrower thrower(c.what);

  if (c.where == Where::Hook) {
    EXPECT_EQ(SendMessage(app->Handle(), kThrow, 0, 0), 0u);
    ASSERT_TRUE(Post(kThrow));
  } else {
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  }
  ASSERT_TRUE(Post(kNext));
  ASSERT_TRUE(Post(WM_CLOSE));

  EXPECT_EQ(RunLoop(), 0);

  std::vector<std::uint32_t> reached;
  for (const Seen& s : seen) {
    if (s.msg.Msg != WM_DESTROY && s.msg.Msg != WM_NCDESTROY) reached.push_back(s.msg.Msg);
  }
  EXPECT_THAT(reached, ElementsAre(kNext, WM_CLOSE)) << "no hook after the throwing one";
  std::vector<QString> texts;
  for (const BoxSeen& b : boxes) {
    texts.push_back(b.text);
    EXPECT_EQ(b.caption, app->Title());
    EXPECT_EQ(b.icon, QMessageBox::Critical);
  }
  EXPECT_THAT(texts, ElementsAreArray(c.expectTexts));
}

const QString kText = QStringLiteral("sensor <b>lost</b>");
const QString kUnknown = QStringLiteral("Unknown exception");

INSTANTIATE_TEST_SUITE_P(
    Cases, Exceptions,
    testing::Values(
        ExceptionCase{"InHook", Where::Hook, Thrown::Runtime, {kText, kText}},
        ExceptionCase{"AbortInHook", Where::Hook, Thrown::Abort, {}},
        ExceptionCase{
            "NonExceptionInHook", Where::Hook, Thrown::NotAnException, {kUnknown, kUnknown}},
        ExceptionCase{"InEventHandler", Where::EventHandler, Thrown::Runtime, {kText}},
        ExceptionCase{"AbortInEventHandler", Where::EventHandler, Thrown::Abort, {}},
        ExceptionCase{
            "NonExceptionInEventHandler", Where::EventHandler, Thrown::NotAnException, {kUnknown}}),
    CaseName());

}  // namespace
}  // namespace capmon::test
