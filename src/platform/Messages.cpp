#include "platform/Messages.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/ApplicationWindow.h"
#include "platform/MessageEvent.h"
#include "platform/WindowRegistry.h"

namespace capmon {

bool PostMessage(WindowHandle window, std::uint32_t msg, std::uint32_t wParam,
                 std::uint32_t lParam) {
  return WithWindow(window, [&](QObject& target) {
    QCoreApplication::postEvent(&target, new MessageEvent(msg, wParam, lParam));
  });
}

std::uint32_t SendMessage(WindowHandle window, std::uint32_t msg, std::uint32_t wParam,
                          std::uint32_t lParam) {
  ApplicationWindow* target = nullptr;
  WithWindow(window, [&](QObject& object) {
    if (object.thread() == QThread::currentThread())
      target = qobject_cast<ApplicationWindow*>(&object);
  });
  // Only this thread can destroy the window, so it is still there.
  return target != nullptr ? target->Dispatch(msg, wParam, lParam) : 0;
}

}  // namespace capmon
