// The message loop: start, closing the main form, re-entry from a modal box,
// and teardown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <QWindow>

#include "PlatformFixture.h"

namespace capmon::test {
namespace {

using testing::ElementsAre;

// Drives RunLoop through posted, sent and form-level closes and compares what the hooks and the
// form record. Messages posted beforehand wait in the window's queue, so a test can line up its
// scenario first and then call RunLoop, which returns once the main form has closed. Steps that
// need a running loop start from a zero-delay timer or from inside a hook. The hooks write to the
// fixture's seen or log, which are checked after the loop, or after the application is reset in
// the teardown test.
constexpr std::uint32_t kProbe = 0x0410;
constexpr std::uint32_t kLate = 0x0411;

TEST_F(PlatformFixture, MessagesPostedBeforeRunAreHandledOnceTheFormIsShownInOrder) {
  AddRecorder("a");
  for (std::uint32_t code : {HID_ATTACHED, HID_CHANGED, HID_DATA_READY}) {
    // LParam is derived from the code, so a message paired with another one's parameters would
    // show up in the checks below.
    ASSERT_TRUE(Post(WM_DEVICE_EVENT, code, 40 + code));
  }
  ASSERT_TRUE(Post(WM_CLOSE));
  EXPECT_TRUE(seen.empty()) << "no loop runs before Run";

  EXPECT_EQ(RunLoop(), 0);

  // A fatal check, because the lines below index up to seen[3].
  ASSERT_GE(seen.size(), 4u);
  const std::uint32_t codes[] = {HID_ATTACHED, HID_CHANGED, HID_DATA_READY};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].msg.Msg, WM_DEVICE_EVENT);
    EXPECT_EQ(seen[i].msg.WParam, codes[i]);
    EXPECT_EQ(seen[i].msg.LParam, 40 + codes[i]);
    EXPECT_TRUE(seen[i].formVisible);
  }
  EXPECT_EQ(seen[3].msg.Msg, WM_CLOSE);
}

enum class CloseBy { CloseBox, WindowManager, PostedWmClose, SentWmClose };

struct CloseCase {
  const char* name;
  CloseBy by;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class Closing : public PlatformFixture, public testing::WithParamInterface<CloseCase> {};

// Whichever way the main form closes, Run returns 0, and what is posted
// once the loop has ended is never handled.
TEST_P(Closing, TheMainFormEndsRun) {
  AddRecorder("a");
  // Sends WM_CLOSE while the probe is still being dispatched, so the close runs nested inside this
  // hook call. The values 3 and 4 match the posted case and let the final loop check the
  // parameters for both.
  app->HookMainWindow([this](TMessage& msg) {
    if (msg.Msg == kProbe) {
      SendMessage(app->Handle(), WM_CLOSE, 3, 4);
    }
    return false;
  });
  QTimer::singleShot(0, [this] {
    switch (GetParam().by) {
      case CloseBy::CloseBox:
        form->close();
        break;
      case CloseBy::WindowManager: {
        // The event goes to the form's QWindow instead of calling close() on the widget, so the
        // close enters through Qt's window layer.
        QCloseEvent close;
        QCoreApplication::sendEvent(form->windowHandle(), &close);
        break;
      }
      case CloseBy::PostedWmClose:
        Post(WM_CLOSE, 3, 4);
        break;
      case CloseBy::SentWmClose:
        Post(kProbe);  // sends from inside a hook
        break;
    }
  });

  EXPECT_EQ(RunLoop(), 0);
  // Posting still succeeds because the application window outlives the loop. The processEvents
  // call then offers Qt a chance to deliver the message, and the loop below checks that it never
  // reached the recorder.
  EXPECT_TRUE(Post(kLate)) << "the window is still there";
  QCoreApplication::processEvents();

  EXPECT_FALSE(form->isVisible());
  for (const Seen& s : seen) {
    EXPECT_NE(s.msg.Msg, kLate);
    // Recording a WM_CLOSE is not required, but one that is recorded must carry 3 and 4. A close
    // through the box or the window manager therefore may not produce a WM_CLOSE with other
    // parameters.
    if (s.msg.Msg == WM_CLOSE) {
      EXPECT_EQ(s.msg.WParam, 3u);
      EXPECT_EQ(s.msg.LParam, 4u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Closing,
                         testing::Values(CloseCase{"CloseBox", CloseBy::CloseBox},
                                         CloseCase{"WindowManager", CloseBy::WindowManager},
                                         CloseCase{"PostedWmClose", CloseBy::PostedWmClose},
                                         CloseCase{"SentWmClose", CloseBy::SentWmClose}),
                         CaseName());

struct RefusedCase {
  const char* name;
  bool hookClaims;
  bool formRefuses;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedClose : public PlatformFixture, public testing::WithParamInterface<RefusedCase> {};

// A WM_CLOSE that a hook claims, or a close that the form ignores, leaves
// the program running.
TEST_P(RefusedClose, KeepsTheLoopRunning) {
  bool claim = GetParam().hookClaims;
  form->refuseClose = GetParam().formRefuses;
  // The first WM_CLOSE is refused by the hook or by the form, so the loop lives on to deliver the
  // probe. The probe logs the form's state, lifts both refusals and posts a second WM_CLOSE, which
  // ends the run. Had the first close worked, the probe would not be handled and log would stay
  // empty.
  app->HookMainWindow([&](TMessage& msg) {
    if (msg.Msg == kProbe) {
      log.push_back(form->isVisible() ? "still open" : "closed");
      claim = false;
      form->refuseClose = false;
      Post(WM_CLOSE);
    }
    return msg.Msg == WM_CLOSE && claim;
  });
  Post(WM_CLOSE);
  Post(kProbe);

  EXPECT_EQ(RunLoop(), 0);
  EXPECT_THAT(log, ElementsAre("still open"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedClose,
                         testing::Values(RefusedCase{"HookClaimsWmClose", true, false},
                                         RefusedCase{"FormIgnoresClose", false, true}),
                         CaseName());

// The modal box runs its own loop: messages posted meanwhile reach the hooks
// by nested calls, and the call that opened it finishes after them.
TEST_F(PlatformFixture, MessagesAreHandledWhileTheMessageBoxIsOpen) {
  app->HookMainWindow([this](TMessage& msg) {
    if (msg.Msg != WM_DEVICE_EVENT) return false;
    log.push_back("begin " + std::to_string(msg.LParam));
    if (msg.LParam == 1) {
      const int answer = app->MessageBox(QStringLiteral("The USB interface board is not correct"));
      log.push_back("box closed " + std::to_string(answer));
      Post(WM_CLOSE);
    }
    log.push_back("end " + std::to_string(msg.LParam));
    return true;
  });
  for (std::uint32_t device : {1u, 2u, 3u}) Post(WM_DEVICE_EVENT, HID_ATTACHED, device);
  // The box is answered only after message 3 has finished, so messages 2 and 3 must be dispatched
  // while it is open. Waiting for the outer call to return first would never meet this condition.
  AnswerEveryBox([this] { return !log.empty() && log.back() == "end 3"; });

  EXPECT_EQ(RunLoop(), 0);

  EXPECT_THAT(
      log, ElementsAre("begin 1", "begin 2", "end 2", "begin 3", "end 3", "box closed 1", "end 1"));
  EXPECT_EQ(boxes.size(), 1u);
}

// Teardown destroys the forms, then the application window, whose last
// messages still pass the hook list, then the Qt application.
TEST_F(PlatformFixture, TeardownOffersTheLastMessagesAfterTheFormsAreGone) {
  DummyForm* second = nullptr;
  app->CreateForm(second);
  EXPECT_EQ(app->MainForm(), form);
  // QPointer turns null when its object is destroyed, so the hook below can report at each message
  // whether the forms still exist.
  QPointer<DummyForm> first(form);
  QPointer<DummyForm> other(second);
  form->log = &log;
  app->HookMainWindow(form, &DummyForm::Hook);
  app->HookMainWindow([&](TMessage& msg) {
    log.push_back("hook " + std::to_string(msg.Msg) + (first ? " form" : " no form") +
                  (other ? " other" : "") +
                  (QCoreApplication::instance() != nullptr ? " qt" : " no qt"));
    return false;
  });
  ASSERT_TRUE(Post(WM_CLOSE));
  EXPECT_EQ(RunLoop(), 0);
  // Saved now because app is gone after the reset, and the handle is needed to show that posting
  // to it then fails.
  const WindowHandle handle = app->Handle();
  // Accepted but still pending when the application is reset. It has no entry in the expected log,
  // so it must be dropped and not delivered during teardown.
  EXPECT_TRUE(PostMessage(handle, WM_DEVICE_EVENT, HID_DATA_READY, 1));

  app.reset();

  EXPECT_EQ(Application, nullptr);
  EXPECT_FALSE(PostMessage(handle, WM_DEVICE_EVENT, HID_DATA_READY, 1));
  const std::string destroy = std::to_string(WM_DESTROY);
  const std::string ncdestroy = std::to_string(WM_NCDESTROY);
  // 16 is WM_CLOSE: the form's hook logs it first, being registered first, and then the lambda
  // does. The two teardown messages have no "form" line, since the form's own hook must not be
  // called once the form is destroyed.
  EXPECT_THAT(log,
              ElementsAre("form 16", "hook 16 form other qt", "hook " + destroy + " no form qt",
                          "hook " + ncdestroy + " no form qt"));
}

}  // namespace
}  // namespace capmon::test
