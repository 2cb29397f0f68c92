#include "platform/ApplicationWindow.h"

#include <QCoreApplication>
#include <utility>

#include "platform/ApplicationTitle.h"
#include "platform/ExceptionReport.h"
#include "platform/MessageEvent.h"
#include "platform/Messages.h"
#include "platform/WindowRegistry.h"

namespace capmon {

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

void ApplicationWindow::StopPostedMessages() {
  m_takesPosted = false;
  QCoreApplication::removePostedEvents(this, MessageEvent::EventType());
}

bool ApplicationWindow::event(QEvent* event) {
  if (event->type() != MessageEvent::EventType()) return QObject::event(event);
  if (m_takesPosted) {
    const auto* posted = static_cast<const MessageEvent*>(event);
    Dispatch(posted->Msg, posted->WParam, posted->LParam);
  }
  return true;
}

}  // namespace capmon
