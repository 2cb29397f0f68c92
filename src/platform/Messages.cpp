/*
 * Turns a window handle into a call on its window: posting queues the message while the registry
 * stays locked, sending dispatches after the lock is released.
 */
#include "platform/Messages.h"

#include <QThread>

#include "platform/ApplicationWindow.h"
#include "platform/WindowRegistry.h"

namespace capmon {

bool PostMessage(WindowHandle window, std::uint32_t msg, std::uint32_t wParam,
                 std::uint32_t lParam) {
  const FoundWindow target(window);
  if (!target) return false;
  target->Post({msg, wParam, lParam});
  return true;
}

std::uint32_t SendMessage(WindowHandle window, std::uint32_t msg, std::uint32_t wParam,
                          std::uint32_t lParam) {
  ApplicationWindow* target = nullptr;
  // The lock ends with this statement: a hook run by Dispatch may post, which locks the same
  // non-recursive mutex.
  if (const FoundWindow found(window); found && found->thread() == QThread::currentThread())
    target = found.Get();
  // Only this thread can destroy the window, so it is still there.
  return target != nullptr ? target->Dispatch(msg, wParam, lParam) : 0;
}

}  // namespace capmon
