#include "platform/ApplicationWindow.h"

#include <QCoreApplication>
#include <utility>

#include "platform/ApplicationTitle.h"
#include "platform/ExceptionReport.h"
#include "platform/Messages.h"
#include "platform/WindowRegistry.h"

namespace capmon {

namespace {

QEvent::Type PostedEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

ApplicationWindow::ApplicationWindow(std::function<void()> closeMainForm)
    : m_handle(RegisterWindow(this)), m_closeMainForm(std::move(closeMainForm)) {}

ApplicationWindow::~ApplicationWindow() { Destroy(); }

void ApplicationWindow::Destroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  // First of all, so that no thread can post to a window on its way out.
  UnregisterWindow(m_handle);
  StopPostedMessages();
  Dispatch(WM_DESTROY, 0, 0);
  Dispatch(WM_NCDESTROY, 0, 0);
}

void ApplicationWindow::AddHook(Hook hook) {
  m_hooks.push_back(std::make_shared<const Hook>(std::move(hook)));
}

std::uint32_t ApplicationWindow::Dispatch(std::uint32_t msg, std::uint32_t wParam,
                                          std::uint32_t lParam) {
  TMessage m{msg, wParam, lParam, 0};
  try {
    // A hook appended from inside a hook waits for the next message.
    const std::size_t count = m_hooks.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::shared_ptr<const Hook> hook = m_hooks[i];
      if ((*hook)(m)) return m.Result;
    }
    DefaultHandling(m);
  } catch (...) {
    m.Result = 0;
    ShowCurrentException(ApplicationTitle());
  }
  return m.Result;
}

void ApplicationWindow::DefaultHandling(TMessage& msg) {
  msg.Result = 0;
  if (msg.Msg == WM_CLOSE && !m_destroyed && m_closeMainForm) m_closeMainForm();
}

void ApplicationWindow::Post(const TMessage& message) {
  {
    std::lock_guard lock(m_postedMutex);
    if (!m_takesPosted) return;
    m_posted.Push(message);
    if (m_eventPending) return;
    m_eventPending = true;
  }
  // Outside the lock, so that the UI thread can take the next message while
  // this thread wakes it.
  PostEvent();
}

void ApplicationWindow::PostEvent() {
  QCoreApplication::postEvent(this, new QEvent(PostedEventType()));
}

void ApplicationWindow::StopPostedMessages() {
  {
    std::lock_guard lock(m_postedMutex);
    m_takesPosted = false;
    m_posted.Clear();
  }
  QCoreApplication::removePostedEvents(this, PostedEventType());
}

bool ApplicationWindow::event(QEvent* event) {
  if (event->type() != PostedEventType()) return QObject::event(event);
  DispatchPosted();
  return true;
}

void ApplicationWindow::DispatchPosted() {
  std::unique_lock lock(m_postedMutex);
  m_eventPending = false;
  // Only the messages queued when this event began: a hook that posts on
  // every message cannot keep the loop from timers and paints.
  for (std::size_t left = m_posted.Size(); left > 0 && m_takesPosted && !m_posted.Empty(); --left) {
    const TMessage message = m_posted.Pop();
    // A hook may run a nested loop (a modal box): the messages after this
    // one need an event of their own there, or they would wait for the box
    // to close. One per batch, not per message.
    const bool needsEvent = !m_posted.Empty() && !m_eventPending;
    if (needsEvent) m_eventPending = true;
    lock.unlock();
    if (needsEvent) PostEvent();
    Dispatch(message.Msg, message.WParam, message.LParam);
    lock.lock();
  }
}

}  // namespace capmon
