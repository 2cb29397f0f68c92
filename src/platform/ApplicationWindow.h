#pragma once

// The application window: a hidden object of the application that takes the
// posted messages, offers each to an ordered list of hooks and otherwise gives
// the default answer. It is not the main form and outlives it.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "hid/cUSBInterfaceTypes.h"
#include "platform/PostedMessageRing.h"
#include "platform/TMessage.h"

namespace capmon {

class ApplicationWindow : public QObject {
  Q_OBJECT

 public:
  // True: handled, nothing more is done with the message.
  using Hook = std::function<bool(TMessage&)>;

  // `closeMainForm` is the default handling of WM_CLOSE.
  explicit ApplicationWindow(std::function<void()> closeMainForm);
  // Destroy, unless done before.
  ~ApplicationWindow() override;

  // Takes the handle out of use and offers WM_DESTROY and WM_NCDESTROY to
  // the hooks, the window's last messages. The object itself stays usable
  // meanwhile, for hooks that still reach the application during teardown.
  void Destroy();

  WindowHandle Handle() const { return m_handle; }

  // Appends to the hook list; the hook sees messages from the next one on.
  void AddHook(Hook hook);

  // Processes one message now and returns its Result: preset to 0, offered
  // to the hooks in the order installed until one answers true, else the
  // default handling. An exception from a hook is reported, ends the
  // processing and leaves Result 0.
  std::uint32_t Dispatch(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam);

  // Queues the message for Dispatch on the window's thread, after every
  // message posted before it. Callable from any thread while the registry
  // holds the window (PostMessage).
  void Post(const TMessage& message);

  // Posted messages still queued, and any posted from now on, are dropped:
  // the message loop has ended.
  void StopPostedMessages();

 protected:
  bool event(QEvent* event) override;

 private:
  void DefaultHandling(TMessage& msg);
  void DispatchPosted();
  void PostEvent();

  WindowHandle m_handle = 0;
  std::function<void()> m_closeMainForm;
  // Shared so that a hook appended while another runs cannot move it.
  std::vector<std::shared_ptr<const Hook>> m_hooks;
  // The posted messages wait here, not as one Qt event each: a batch of
  // them costs one Qt event and one wake-up of the UI thread, where an event
  // per message cost an allocation, Qt's post lock and a write to the event
  // dispatcher's eventfd every time. BM_PostedReportToPoints (capmon_bench):
  // 0.52-0.71 us per report before, 0.13-0.21 us after; the simulated
  // board's thread at 20,000 reports/s: 37 ms of CPU a second before, 19 ms
  // after (perf stat --per-thread on capmon --simulate=20000 on Xvfb).
  std::mutex m_postedMutex;
  PostedMessageRing m_posted;   // guarded by m_postedMutex
  bool m_eventPending = false;  // guarded: a Qt event is posted, not yet begun
  bool m_takesPosted = true;    // guarded
  bool m_destroyed = false;
};

}  // namespace capmon
